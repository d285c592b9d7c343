// The despatch-note and ship-note layout (see despatch_layout.h).
#include "sales/despatch_layout/despatch_layout.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "common/orders/order_records/order_records.h"
#include "common/screens/foreign_descriptions/foreign_descriptions.h"
#include "common/stock/ean_codes/ean_codes.h"
#include "platform/base/dates.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/tax/tax.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_forms.h"
#include "records/services/narrative_codes.h"
#include "records/services/record_services.h"
#include "records/services/using.h"
#include "sales/document_print/engine_lines.h"
#include "sales/order_print_fields/order_print_fields.h"
#include "tables/sales_ledger.h"

namespace {

using field_list = std::vector<std::pair<std::string, std::string>>;

// Prints despatch notes and ship notes section by section, with its working state held in a
// dl_note. dl_order_start resets the order's part of the note and reads its addresses, and
// dl_print_head opens a page. For a line, the result of dl_convert_quantity goes to
// dl_line_fields, which builds the fields and adds to the totals, and dl_print_line prints them;
// dl_print_tail prints the totals and dl_order_end closes the forms. Every section goes through
// print_once, which binds its fields afresh. A result of -1 makes dl_print_section turn the page,
// and -3 makes callers stop. The two pointers here are shared by all notes and null until
// registered.
dl_charge_print_fn charge_print = nullptr;
const dl_services* services = nullptr;

// The text of a fixed field, blanks cut.
template <size_t N>
std::string text(const char (&f)[N]) {
    return std::string(rtrim(field_text(f, N)));
}

// value with the given decimals, left-aligned ("%-20.*f"), blanks cut.
std::string fixed(double value, int decimals) {
    char buf[64];
    // Negative decimals count as 0. Passed on as they are, printf would take a negative precision
    // as none given and print six decimals.
    std::snprintf(buf, sizeof buf, "%.*f", decimals < 0 ? 0 : decimals, value);
    return buf;
}

// value rounded to the given decimals.
double rounded(double value, int decimals) {
    // Scales, rounds halves away from zero and scales back: 3.996 with 2 decimals becomes 400 and
    // then 4.00. Negative decimals count as 0 here too.
    const double scale = std::pow(10.0, decimals < 0 ? 0 : decimals);
    return std::round(value * scale) / scale;
}

// The next whole number at or above value (a hair of float noise ignored).
double round_up(double value) { return std::ceil(value - 1e-9); }

// Order value in the base currency.
double base_value(const dl_note* note, double value) {
    // A rate of 0 means no conversion, which also keeps the division below from dividing by zero.
    // With a rate of 1.25 an amount of 100 becomes 80 under '/' and 125 under any other operator.
    if (note->rate == 0) return value;
    return note->rate_operator == '/' ? value / note->rate : value * note->rate;
}

// Binds one text field as the next field number.
void bind(dl_note* note, const std::string& name, const std::string& value, int element = 0) {
    // The counter is raised before use, so numbers start at 1 once print_once has set it to 0. The
    // final count is what the print call receives, so a field must be bound through here or by a
    // service given the counter's address.
    usefield_text(++note->field, name, element, value);
}

// The customer's name and address lines and postcode (6 texts), all empty
// when the customer is missing.
void read_address(const std::string& customer, std::string* out) {
    // The texts are cleared first because the early returns below leave out as it stands; an
    // address of the order before would otherwise be printed for a customer that cannot be read.
    for (int i = 0; i < 6; ++i) out[i].clear();
    if (customer.empty()) return;
    const char* dir = syskey_get("SLFILESDD", "");
    // The ledger's directory comes from a system key and may lack its closing slash: "data/sl" and
    // "data/sl/" both give "data/sl/slcust.m". With no directory set the bare file name is opened.
    std::string path = dir ? std::string(rtrim(dir)) : std::string();
    if (!path.empty() && path.back() != '/') path += '/';
    path += "slcust.m";
    int handle = -1;
    if (AOpen(path.c_str(), nullptr, 0, &handle, 0, 0) < 0 || handle < 0) return;
    dbi_handle guard(handle);
    slcust_row row{};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", customer.c_str());
    if (ARead(handle, DBI_EQUAL, key, 1, 0, &row, sizeof row) < 0) return;
    out[0] = text(row.name);
    out[1] = text(row.address1);
    out[2] = text(row.address2);
    out[3] = text(row.address3);
    out[4] = text(row.address4);
    out[5] = text(row.postcode);
}

// Binds the five lines of an address as prefix1 to prefix5; for a
// country indicator other than 0 (DA0263) line 4 is the formatted tax
// address and line 5 is not bound.
void bind_address(dl_note* note, const std::string& prefix, const std::string* lines, int country) {
    for (int i = 0; i < 3; ++i) bind(note, prefix + std::to_string(i + 1), lines[i]);
    if (country != 0) {
        char formatted[TAX_ADDRESS] = {};
        // The formatter gets all five lines although the first three were bound as they are; its
        // result stands in field 4 alone.
        TaxFormatAddress(country, lines[0].c_str(), lines[1].c_str(), lines[2].c_str(), lines[3].c_str(),
                         lines[4].c_str(), formatted);
        bind(note, prefix + "4", formatted);
        return;
    }
    bind(note, prefix + "4", lines[3]);
    bind(note, prefix + "5", lines[4]);
}

// Binds the header fields of the order (before every section).
void set_header_fields(dl_note* note) {
    // Runs again for each section printed, since print_once clears the fields before it. Values
    // that are costly to fetch, such as the ledger addresses, are therefore read once in
    // dl_order_start and kept on the note.
    const ophead_row* h = note->header;
    // Just the last digit of the run mode counts, so modes 5 and 15 both mark the note as a
    // reprint, as does the reprint flag itself.
    bind(note, "reprint", note->reprint || note->run_mode % 10 == 5 ? fmsg("op_dnreprint") : "");
    const std::string language = text(h->language);
    bind(note, "language_code", language);
    bind(note, "language_desc", narr_code_desc("001", language.c_str()));
    const std::string carrier = text(h->carrier);
    bind(note, "carrier_code", carrier);
    bind(note, "carrier_desc", narr_code_desc("003", carrier.c_str()));
    const std::string method = text(h->delivery_method);
    bind(note, "delmeth_code", method);
    bind(note, "delmeth_desc", narr_code_desc("002", method.c_str()));
    const std::string vat_type = text(h->transaction_type);
    bind(note, "vat_type", vat_type);
    bind(note, "vat_type_desc", narr_code_desc("006", vat_type.c_str()));
    bind(note, "run_page", std::to_string(note->run_page));
    bind(note, "ord_page", std::to_string(note->ord_page));
    bind(note, "order_number", text(h->order_number));
    bind(note, "customer_order", text(h->customer_order));
    // The header's extension row may be absent, so its fields are bound only when header_x is set;
    // the delivery postcode further down follows the same rule.
    if (using_da0740() && note->header_x) bind(note, "calc_date", text(note->header_x->calc_date));
    // The payment method and terms fields of DA0417 are not bound: the
    // header's payment-terms key is not laid out yet.
    bind(note, "order_alpha", text(h->cust_alpha));
    bind(note, "customer_inv", text(h->invoice_account));
    bind(note, "customer_stat", text(h->statement_account));
    bind(note, "customer_grp", text(h->group_reference));
    bind(note, "customer_number", text(h->customer));
    // The delivery address lines carry no name: the note names its
    // customer as the sales ledger holds it.
    bind(note, "customer_name", ophead_customer_name(*h));
    bind(note, "date_required", text(h->date_required));
    bind(note, "date_despatch", text(h->date_despatched));
    // The day the goods go: the order's despatch date once it has one,
    // else the day its note is printed (a note goes with the goods).
    bind(note, "despatched_on", text(h->date_despatched).empty() ? datconv(today()) : text(h->date_despatched));
    bind(note, "date_due", text(h->due_date));
    for (int i = 0; i < 6; ++i) bind(note, "company_name_" + std::to_string(i + 1), note->company[i]);
    char day[16], clock[16];
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    // The date and time are taken as each section is bound, so a long note can show a later time
    // on its last page than on its first.
    localtime_r(&now, &tm);
    std::strftime(day, sizeof day, "%d/%m/%Y", &tm);
    std::strftime(clock, sizeof clock, "%H:%M", &tm);
    bind(note, "spool_date", day);
    bind(note, "spool_time", clock);
    // The VAT and excise registrations of DA0689 (comptax.m and the
    // customer's extension columns) are not bound: their tables are not
    // laid out yet.
    const bool by_country = using_da0263() != 0;
    // The delivery address comes from the order itself, while the invoice and statement addresses
    // come from the sales ledger. This is why the country of each is looked up by a different
    // customer number.
    const std::string delivery[5] = {text(h->address1), text(h->address2), text(h->address3), text(h->address4),
                                     text(h->address5)};
    bind_address(note, "del_add_", delivery, by_country ? GetCountryInd(text(h->customer).c_str()) : 0);
    if (using_da0820() && note->header_x) bind(note, "del_postcode", text(note->header_x->postcode));
    bind_address(note, "inv_add_", note->inv_address, by_country ? GetCountryInd(note->inv_reference.c_str()) : 0);
    if (using_da0820()) bind(note, "inv_postcode", note->inv_address[5]);
    bind_address(note, "stat_add_", note->stat_address,
                 by_country ? GetCountryInd(note->stat_reference.c_str()) : 0);
    bind(note, "statement_reference", note->stat_reference);
    bind(note, "statement_postcode", note->stat_address[5]);
    bind(note, "date_promised", text(h->date_promised));
    bind(note, "date_received", text(h->date_received));
    bind(note, "territory", text(h->territory));
    bind(note, "ind_class", text(h->industry_class));
    bind(note, "region", text(h->grid_code));
    bind(note, "print_acknow", text(h->acknowledgement));
    {
        // the order's number of labels: three characters after the
        // settlement days
        const char* raw = reinterpret_cast<const char*>(h) + offsetof(ophead_row, settlement_days) + 4;
        bind(note, "no_labels", std::string(rtrim(std::string_view(raw, strnlen(raw, 3)))));
    }
    // "vat_exemption", "credit_category", "vat_exe_number" and
    // "vat_reg_number" are not bound: the header does not lay them out.
    bind(note, "date_entered", text(h->date_entered));
    bind(note, "date_despatched", text(h->date_despatched));
    bind(note, "price_list", text(h->price_list));
    bind(note, "hr_make_wo", text(h->hwo_make));
    bind(note, "picking_list", text(h->picking_status));
    bind(note, "vehicle_ref", text(h->vehicle_reference));
    bind(note, "consolidate_inv", text(h->consolidated_invoice));
    bind(note, "hr_tran_code_1", text(h->tran_code1));
    bind(note, "hr_tran_code_2", text(h->tran_code2));
    bind(note, "hr_tran_code_3", text(h->tran_code3));
    bind(note, "back_to_back", text(h->back_to_back));
    bind(note, "quote_type", text(h->quote));
    bind(note, "date_priced", text(h->price_date));
    bind(note, "comment_only", text(h->comment_only));
    bind(note, "direct_debit", text(h->direct_debit));
    bind(note, "produce_invoice", text(h->produce_invs));
    bind(note, "order_value_disc", fixed(h->order_discount, note->value_decimals));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.5f", static_cast<double>(h->settlement_percent));
    bind(note, "smtpc", buf);
    bind(note, "smtdys", std::to_string(static_cast<int>(h->settlement_days)));
    bind(note, "crlim", fixed(h->credit_limit, note->value_decimals));
    if (intphase_check()) {
        const double percents[3] = {h->settle_percent1, h->settle_percent2, h->settle_percent3};
        const int days[3] = {h->settle_days1, h->settle_days2, h->settle_days3};
        // The three further settlement terms continue the numbering of the plain smtpc and smtdys
        // bound above, so they become smtpc2 to smtpc4 and smtdys2 to smtdys4.
        for (int i = 0; i < 3; ++i) {
            std::snprintf(buf, sizeof buf, "%.5f", percents[i]);
            bind(note, "smtpc" + std::to_string(i + 2), buf);
            bind(note, "smtdys" + std::to_string(i + 2), std::to_string(days[i]));
        }
    }
    bind(note, "shipno", note->ship_number);
    std::string ec[4];
    // Without a registered service the four strings stay empty but are still bound, so the form
    // finds the fields and prints them blank.
    if (services && services->ec_fields) services->ec_fields(h, &ec[0], &ec[1], &ec[2], &ec[3]);
    bind(note, "our_vat_state", ec[0]);
    bind(note, "our_vat_regno", ec[1]);
    bind(note, "client_vat_state", ec[2]);
    bind(note, "client_vat_regno", ec[3]);
    // Gets the address of the field counter, so the fields it adds carry on the numbering and are
    // counted in the total handed to the print call.
    if (note->print_block) op_put_ship_fields(h, note->print_block, &note->field, nullptr, 0);
}

// Binds the fields a line takes from other services: EAN codes, and the
// analysis, package and excise fields of the print line.
void set_line_services(dl_note* note) {
    const opdet_row* l = note->line;
    const char type = l->line_type[0];
    const std::string warehouse = text(l->warehouse);
    const std::string product = text(l->product);
    // Product and bundle lines take the full set of EAN fields and 'S' lines a smaller one; for
    // other line types no EAN field is bound.
    if (type == 'P' || type == 'B' || type == 'b')
        ean_load_all_fields(&note->field, warehouse.c_str(), product.c_str());
    else if (type == 'S')
        ean_load_fields(&note->field, 6, warehouse.c_str(), product.c_str());
    if (note->print_line) op_put_line_fields(l, note->print_line, &note->field, note->line_extension);
}

// Binds the tail fields: totals and "continued".
void set_tail_fields(dl_note* note) {
    const dl_totals& t = note->totals;
    const int v = note->value_decimals;
    // The header's discount is added to the totals, so it lowers them only when held as a negative
    // amount: a value of 100 with -5 prints as 95. Without a header it counts as 0.
    const double discount = note->header ? static_cast<double>(note->header->order_discount) : 0.0;
    bind(note, "bolla_total_all_qty", fixed(t.quantity, t.quantity_decimals));
    bind(note, "order_list_value", fixed(base_value(note, t.list_value), v));
    bind(note, "order_actual_value", fixed(base_value(note, t.actual_value), v));
    // The discount is added before the conversion, since it is in the order's currency like the
    // value; adding it afterwards would mix two currencies.
    bind(note, "d_order_actual_value", fixed(base_value(note, t.actual_value + discount), v));
    bind(note, "order_weight", fixed(t.weight, note->weight_decimals));
    bind(note, "recalc_weight", fixed(t.recalc_weight, note->weight_decimals));
    bind(note, "recalc_packages", std::to_string(t.recalc_packages));
    bind(note, "for_actual_value", fixed(t.actual_value, v));
    bind(note, "for_list_value", fixed(t.list_value, v));
    bind(note, "d_for_actual_value", fixed(t.actual_value + discount, v));
    bind(note, "disc_for_list_value", fixed(t.list_value + discount, v));
    if (using_da0349()) bind(note, "order_volume", fixed(t.volume, 5));
    if (note->distribution) {
        for (int i = 0; i < 5; ++i) {
            const std::string n = std::to_string(i + 1);
            const std::string& unit = note->distribution_units[i];
            // The decimals are held within 0 to 9 before they are used for rounding and printing.
            // A position without a unit gets a blank quantity, so no stray zero is printed beside
            // an empty unit.
            const int d = std::clamp(note->distribution_decimals[i], 0, 9);
            bind(note, "distribution_unit_" + n, unit);
            bind(note, "distribtn_unit_qty_" + n, unit.empty() ? std::string() : fixed(pellround(t.distribution[i], d), d));
        }
    }
    bind(note, "order_discount", fixed(t.discount, v));
    bind(note, "continued", fmsg("continued"));
}

// Prints the section once with the header fields and the given fields.
int print_once(dl_note* note, const std::string& section, const field_list& fields, bool tail, bool with_line = false) {
    // Starts from an empty set, so nothing of the section before can show through. The header
    // fields then come first, followed by the tail's, the note's own head fields, the line's
    // services and last the caller's fields.
    print_clear_fields();
    note->field = 0;
    set_header_fields(note);
    if (tail) set_tail_fields(note);
    // The note's extra head fields go to header and tail sections only; a detail section does not
    // get them.
    if (tail || section.rfind("header_", 0) == 0)
        for (const auto& [name, value] : note->head_fields) {
            // "name[n]" is element n of an array field
            const size_t open = name.find('[');
            // "size[3]" is bound as field "size" with element 3; atoi stops at the closing
            // bracket. A name without a bracket at its end is bound whole.
            if (open != std::string::npos && name.back() == ']')
                bind(note, name.substr(0, open), value, std::atoi(name.c_str() + open + 1));
            else
                bind(note, name, value);
        }
    // The line's services are bound only when the caller asks for them and a line is being
    // printed, so a head or tail printed in the middle of a line does not carry that line's
    // fields.
    if (with_line && note->line) set_line_services(note);
    for (const auto& [name, value] : fields) {
        // "name[n]" is element n of an array field
        const auto open = name.find('[');
        if (open != std::string::npos)
            bind(note, name.substr(0, open), value, std::atoi(name.c_str() + open + 1));
        else
            bind(note, name, value);
    }
    if (note->charges && charge_print) {
        // The charge hook needs the form named beside the section: header_1 to header_3 are on the
        // first head form, header_4 and header_5 on the second, and what is neither header nor
        // tail is on the detail form.
        const std::string& form = section == "header_1" || section == "header_2" || section == "header_3"
                                      ? note->forms.head_1
                                  : section == "header_4" || section == "header_5" ? note->forms.head_2
                                  : tail                                            ? note->forms.tail
                                                                                    : note->forms.detail;
        char order[11] = {};
        // The precision limits the read to ten characters, so the order number is copied correctly
        // even when its field is full and has no end mark.
        if (note->header) std::snprintf(order, sizeof order, "%.10s", note->header->order_number);
        return charge_print(form.c_str(), section.c_str(), "OPORD", order, note->field);
    }
    return printout(section, note->field);
}

// Whether the line carries a bundle mark.
bool bundle_marked(const opdet_row* line) { return line->bundle_link[0] != '\0' && line->bundle_link[0] != ' '; }

}  // namespace

// Null is allowed and sends charge-printed sections back to the ordinary print call.
void dl_set_charge_print(dl_charge_print_fn fn) { hook_note("dl_set_charge_print", fn != nullptr); charge_print = fn; }
// Keeps the pointer and not a copy, so the caller's structure must stay alive and unchanged in
// place until another is set. Null switches the optional services off.
void dl_set_services(const dl_services* s) { hook_note("dl_set_services", s != nullptr); services = s; }
const dl_services* dl_services_registered() { return services; }

// A document type other than the ship note gets the despatch-note forms. The four names fill
// dl_forms by position, so they must stay in the order of its members.
dl_forms dl_form_names(int doc_type) {
    const std::string kind = doc_type == DL_SHIP_NOTE ? "ship_note" : "despatch_note";
    return {kind + "_head_1", kind + "_head_2", kind + "_detail", kind + "_tail"};
}

// Must run before anything of the order is printed, since it fills the form names and addresses
// that the sections use. The header is kept by pointer and has to outlive the printing. The page
// count of the order starts again while run_page goes on from the order before. A form that cannot
// be loaded gives -1, but the rest of the set-up is still done.
int dl_order_start(dl_note* note, const ophead_row* header, const std::string& ship_number) {
    note->header = header;
    note->ship_number = ship_number;
    note->ord_page = 0;
    note->page_wanted = false;
    note->totals = dl_totals{};
    note->line_fields.clear();
    note->forms = dl_form_names(note->doc_type);
    int rc = 0;
    // With forms_attached set no form is loaded here, neither in this loop nor in the call further
    // down.
    if (!note->forms_attached)
        for (const std::string* form : {&note->forms.head_1, &note->forms.head_2, &note->forms.tail, &note->forms.detail})
            if (useprint(*form, note->spool) < 0) rc = -1;
    // the optional fields are the ship-note detail form's
    const std::string ship_detail = dl_form_names(DL_SHIP_NOTE).detail;
    // Asked of the ship-note form whatever the document type, so the answers are the same for a
    // despatch note; dl_line_fields uses the first to decide whether to fill the quantity boxes.
    note->form_has_bolla_qty = field_enquiry_ok(ship_detail.c_str(), "bolla_qty") != 0;
    note->form_has_unit_short_desc = field_enquiry_ok(ship_detail.c_str(), "unit_short_desc") != 0;
    if (note->distribution) {
        int distribution = 0, order_distribution = 0, consumer = 0, stock = 0;
        opdprint_unit_fields(note->forms.detail.c_str(), &distribution, &order_distribution, &consumer, &stock);
        note->unit_fields = {distribution != 0, order_distribution != 0, consumer != 0, stock != 0};
    }
    if (!note->forms_attached) useprint(note->forms.detail, note->spool);
    // invoice customer: the order customer when blank or the same
    std::string customer = text(header->customer);
    std::string invoice = text(header->invoice_account);
    if (invoice.empty()) invoice = customer;
    std::string statement = text(header->statement_account);
    if (statement.empty()) statement = customer;
    read_address(invoice, note->inv_address);
    note->inv_reference = invoice;
    read_address(statement, note->stat_address);
    note->stat_reference = statement;
    return rc;
}

// Prints a section without the charge hook by switching the note's flag off for the one call and
// restoring it after. It turns no page: a refused section comes back to the caller as -1, and a
// wanted page stays wanted.
int dl_print_plain(dl_note* note, const std::string& section, const field_list& fields) {
    const bool charges = note->charges;
    note->charges = false;
    const int rc = print_once(note, section, fields, false);
    note->charges = charges;
    return rc;
}

void dl_order_end(dl_note* note) {
    for (const std::string* form : {&note->forms.head_1, &note->forms.head_2, &note->forms.detail, &note->forms.tail})
        endprint(*form);
    print_clear_fields();
}

int dl_print_head(dl_note* note) {
    // Both counters go up before the sections are bound, so the new head already shows its own
    // page numbers.
    ++note->run_page;
    ++note->ord_page;
    const bool first = note->ord_page == 1;
    int rc = 0;
    // The third place is the only one that differs: the first page of an order prints header_3,
    // later pages header_4. Of the results, -3 ends the head at once, while the first other
    // negative one is kept and the remaining sections still print.
    for (const char* section : {"header_1", "header_2", first ? "header_3" : "header_4", "header_5"}) {
        const int r = print_once(note, section, {}, false);
        if (r == -3) return r;
        if (r < 0 && rc == 0) rc = r;
    }
    if (rc == -3) return rc;
    // The order's own texts, asked for with a null line, follow the first head only. They may fill
    // the page themselves; the head printed for the next page then finds ord_page at 2 and does
    // not print them again. Blank texts are dropped.
    if (first && services && services->texts) {
        std::vector<std::string> texts;
        services->texts(note->header, nullptr, &texts);
        for (const std::string& t : texts)
            if (!std::string(rtrim(t)).empty()) dl_print_section(note, "detail_line", {{"header_text", t}});
    }
    return rc == -1 ? 0 : rc;
}

// Prints the closing tail, or the "continued" one between two pages. A refusal of -1 is turned
// into 0 because the tail itself ends the page, so callers need to look only for the other
// negative results.
int dl_print_tail(dl_note* note, bool end) {
    if (end && !note->page_wanted) scrollcr("detail_line");
    const int rc = print_once(note, end ? "tail_end" : "tail_continue", {}, true);
    return rc == -1 ? 0 : rc;
}

int dl_print_section(dl_note* note, const std::string& section, const field_list& fields) {
    if (note->page_wanted) {
        // The flag is cleared before the head is printed, because the head may print texts through
        // this same function; with the flag still set each of them would turn another page.
        note->page_wanted = false;
        dl_print_tail(note, false);
        dl_print_head(note);
    }
    int rc = print_once(note, section, fields, false, true);
    // A section refused with -1 did not fit. The page is closed and a new one opened, and the
    // section is then built again from its fields, since the tail and head have replaced
    // everything bound for the first try.
    if (rc == -1) {
        dl_print_tail(note, false);
        dl_print_head(note);
        rc = print_once(note, section, fields, false, true);
        if (rc == -1) rc = 0;  // the runtime prints a refused section on a new page
    }
    return rc;
}

dl_quantity_out dl_convert_quantity(const dl_note* note, const dl_quantity_in& in) {
    dl_quantity_out q;
    // A unit beginning with '*' stands for a line without quantities. The empty flag makes
    // dl_line_fields print blanks and count the line as 0 in values and weights.
    if (!in.unit.empty() && in.unit[0] == '*') {
        q.empty = true;
        return q;
    }
    const int mode = note->run_mode % 10;
    // In run modes ending in 2 or 5 the quantity of this despatch is taken off as well. With 10
    // ordered, 4 despatched and 3 in this despatch, 3 remain outstanding there and 6 in the other
    // modes.
    const bool pick_run = mode == 2 || mode == 5;
    double outstanding = in.ordered - in.despatched;
    if (pick_run) outstanding -= in.this_despatch;
    // More despatched than ordered leaves nothing outstanding, not a negative back order.
    if (outstanding < 0) outstanding = 0;
    // A missing or negative factor counts as 1, which keeps the divisions below from dividing by
    // zero.
    const double factor = in.factor > 0 ? in.factor : 1;
    switch (in.conversion) {
        case 'D':
            // Plain division into the larger unit: 24 ordered with a factor of 12 prints as 2. The
            // quantity is this despatch's in every run mode, unlike in the two cases below.
            q.ordered = in.ordered / factor;
            q.back_order = outstanding / factor;
            q.quantity = in.this_despatch / factor;
            q.orig_quantity = in.first_ordered > 0 ? in.first_ordered / factor : 0;
            break;
        case 'S':
            // Ordered and outstanding quantities are rounded up to whole units, so 30 with a
            // factor of 12 is 2.5 and prints as 3. The despatched quantity keeps its fraction,
            // since values and weights are worked out from it.
            q.ordered = round_up(in.ordered / factor);
            q.back_order = round_up(outstanding / factor);
            q.quantity = (pick_run || note->queue_issue) ? in.this_despatch / factor : in.despatched / factor;
            q.orig_quantity = in.first_ordered / factor;
            // Prices are held for the smaller unit, so the factor is passed on for dl_line_fields
            // to multiply them by; quantity and price then refer to the same unit.
            q.price_factor = factor;
            break;
        case 'O':
            q.ordered = in.ordered / factor;
            // Rounded to the quantity decimals of the note, where case 'S' goes up to the next
            // whole unit.
            q.back_order = rounded(outstanding / factor, note->qty_decimals);
            if (pick_run)
                q.quantity = in.this_despatch / factor;
            else if (note->queue_issue && in.this_despatch == 0)
                q.quantity = 0;
            else
                q.quantity = in.despatched / factor;
            q.orig_quantity = in.first_ordered / factor;
            break;
        default:
            q.ordered = in.ordered;
            q.back_order = outstanding;
            q.quantity = in.this_despatch;
            // For a bundle header or component the bundle's own despatched figure wins when there
            // is one; 0 means none was given and this despatch's quantity stands.
            if ((in.line_type == 'B' || in.line_type == 'b') && in.bundle_despatched != 0)
                q.quantity = in.bundle_despatched;
            q.orig_quantity = in.first_ordered;
            break;
    }
    if (q.back_order < 0) q.back_order = 0;
    return q;
}

// Decides by the line's warehouse code: "dx" and "dd" do not print on either document, and "ds"
// prints on a ship note but elsewhere only when the caller says it is a real warehouse.
bool dl_comment_prints(const dl_note* note, const opdet_row* line, bool ds_is_warehouse) {
    const std::string warehouse = text(line->warehouse);
    if (warehouse == "dx" || warehouse == "dd") return false;
    if (warehouse == "ds" && note->doc_type != DL_SHIP_NOTE) return ds_is_warehouse;
    return true;
}

std::string dl_comment_text(const opdet_row* line, const std::string& comment_text) {
    const std::string short_desc = std::string(field_text(line->description));
    if (short_desc.rfind("Back order", 0) == 0) {
        // What follows the ten characters of "Back order" is taken as the product, at most ten
        // characters of it. The whole message is cut to 40 characters.
        const std::string part = short_desc.size() > 10 ? short_desc.substr(10, 10) : std::string();
        return fmsg("back_order_to_follow", part).substr(0, 40);
    }
    const std::string fully = "Fully back";
    if (comment_text.rfind(fully, 0) == 0) {
        return fmsg("prod_full_backord", std::string(rtrim(comment_text.substr(fully.size()))), text(line->product),
                    text(line->description), text(line->stock_reference))
            .substr(0, 40);
    }
    // An ordinary comment prints its long description and falls back to the short one when the
    // long one is blank.
    return text(line->long_description).empty() ? text(line->description) : text(line->long_description);
}

// Fills note->line_fields for dl_print_line and, as a second effect, adds the line to the note's
// totals. It must therefore run once for a printed line; a second call would replace the fields
// but count values and weights twice.
void dl_line_fields(dl_note* note, const opdet_row* line, const dl_quantity_out& q, int quantity_decimals,
                    const field_list& batch) {
    field_list& f = note->line_fields;
    f.clear();
    const char type = line->line_type[0];
    const bool stock = type == 'P' || type == 'B' || type == 'b';
    const int v = note->value_decimals;
    // An empty quantity counts as 0 in the sums, while the quantity fields themselves are printed
    // blank further down.
    const double quantity = q.empty ? 0 : q.quantity;
    const double unit_weight = line->unit_weight;
    if (stock) {
        f.push_back({"unit_weight", fixed(unit_weight, note->weight_decimals)});
        f.push_back({"line_weight", fixed(unit_weight * quantity, note->weight_decimals)});
    }
    const std::string_view key = field_text(line->line_key);
    // The line number is what follows the ten characters of the order number in the key, so "S1/1
    // 2" gives "2". The min guards against a key shorter than ten, for which substr would throw.
    std::string number(rtrim(key.substr(std::min<size_t>(10, key.size()))));
    number.erase(0, number.find_first_not_of(' ') == std::string::npos ? number.size() : number.find_first_not_of(' '));
    f.push_back({"order_line_number", number});
    f.push_back({"product", text(line->product)});
    f.push_back({"description", text(line->long_description)});
    f.push_back({"short_description", text(line->description)});
    char foreign_short[21] = {}, foreign_long[41] = {};
    if (stock || type == 'S') {
        char language[11] = {};
        if (note->header) std::snprintf(language, sizeof language, "%s", text(note->header->language).c_str());
        const errcode_kept kept;
        st_foreign_desc(text(line->warehouse).c_str(), text(line->product).c_str(), language, foreign_short,
                        foreign_long, FDESC_LOOKUP, 0);
    }
    f.push_back({"foreign_desc", foreign_long});
    f.push_back({"foreign_short", foreign_short});
    auto qty = [&](double value) { return q.empty ? std::string() : fixed(value, quantity_decimals); };
    f.push_back({"ordered", qty(q.ordered)});
    f.push_back({"back_order", qty(q.back_order)});
    // The five batch fields are added even when the caller gave no value, so they print blank. If
    // a name is given twice, the last value is used.
    for (const char* name : {"bin", "batch", "batch_expiry", "lot", "serial_number"}) {
        std::string value;
        for (const auto& [n, val] : batch)
            if (n == name) value = val;
        f.push_back({name, value});
    }
    f.push_back({"serial_ind", text(line->serial_indicator)});
    f.push_back({"pgroupa", text(line->product_group1)});
    f.push_back({"pgroupb", text(line->product_group2)});
    f.push_back({"pgroupc", text(line->product_group3)});
    f.push_back({"orig_quantity", qty(q.orig_quantity)});
    f.push_back({"quantity", qty(q.quantity)});
    if (note->form_has_bolla_qty) {
        const std::string t = qty(q.quantity);
        // Spreads the quantity over 14 one-character boxes from the left: "12.00" fills boxes 1 to
        // 5 and leaves 6 to 14 blank. Characters beyond the fourteenth are not printed.
        for (size_t i = 0; i < 14; ++i)
            f.push_back({"bolla_qty[" + std::to_string(i + 1) + "]", i < t.size() ? t.substr(i, 1) : std::string()});
    }
    if (note->pricing_prices) {
        f.push_back({"tran_list_price", fixed(line->price_list_price, v)});
        f.push_back({"tran_price", fixed(line->price_net_price, v)});
        f.push_back({"pricing_unit", text(line->price_unit)});
    }
    // The price is rounded before it is multiplied, so the printed value agrees with the printed
    // price and quantity. A price of 0.333 with a factor of 12 is 3.996 and becomes 4.00; 3 of
    // them make 12.00, where the unrounded price would give 11.99.
    const double list_price = rounded(line->list_price * q.price_factor, v);
    const double actual_price = rounded(line->net_price * q.price_factor, v);
    const double list_value = rounded(list_price * quantity, v);
    const double actual_value = rounded(actual_price * quantity, v);
    // Bundle components and lines linked with 'B' show no actual value and are kept out of the
    // value totals below.
    const bool no_value = type == 'b' || line->bundle_link[0] == 'B';
    f.push_back({"list_price", fixed(list_price, v)});
    f.push_back({"list_value", fixed(list_value, v)});
    f.push_back({"actual_price", fixed(actual_price, v)});
    f.push_back({"actual_value", no_value ? std::string() : fixed(actual_value, v)});
    f.push_back({"price_unit", text(line->price_unit)});
    f.push_back({"loc_actual_price", fixed(base_value(note, actual_price), v)});
    f.push_back({"loc_actual_value", no_value ? std::string() : fixed(base_value(note, actual_value), v)});
    f.push_back({"loc_list_price", fixed(base_value(note, list_price), v)});
    f.push_back({"loc_list_value", fixed(base_value(note, list_value), v)});
    f.push_back({"unit_qty", text(line->unit)});
    f.push_back({"expense_1", text(line->tran_code1)});
    f.push_back({"expense_2", text(line->tran_code2)});
    f.push_back({"expense_3", text(line->tran_code3)});
    f.push_back({"vat_code", text(line->vat_code)});
    f.push_back({"vat_inclusive", text(line->vat_inclusive)});
    f.push_back({"account_1", text(line->nominal_code1)});
    f.push_back({"account_2", text(line->nominal_code2)});
    f.push_back({"account_3", text(line->nominal_code3)});
    f.push_back({"account_4", text(line->nominal_code4)});
    if (note->header) {
        char code[21] = {}, description[21] = {}, long_description[41] = {};
        const errcode_kept kept;
        // The customer's own code and descriptions are added only when the lookup finds them;
        // otherwise these three fields are not bound at all.
        if (opcustin_read(text(line->product).c_str(), text(note->header->customer).c_str(), code, description,
                          long_description)) {
            f.push_back({"cu_product", code});
            f.push_back({"cu_description", description});
            f.push_back({"cu_ldescription", long_description});
        }
    }
    f.push_back({"crsd", note->ship_date ? text(line->ship_date) : std::string()});

    // the totals: values unless a bundle component or bundle-marked line
    dl_totals& t = note->totals;
    if (!no_value) {
        t.actual_value += actual_value;
        t.list_value += list_value;
    }
    // Weights and packages are added for stock lines even when their value is left out. Packages
    // are rounded up line by line, so two lines of 2.3 count as 6 and not 5.
    if (stock) {
        t.weight += unit_weight * quantity;
        t.recalc_weight += unit_weight * quantity;
        t.recalc_packages += static_cast<int>(round_up(quantity));
    }
    // Bundle lines are not in the quantity total, which takes product lines alone. Its decimals
    // follow the widest line: lines with 0 and 2 decimals give a total with 2.
    if (type == 'P' && !q.empty) {
        t.quantity += q.quantity;
        if (quantity_decimals > t.quantity_decimals) t.quantity_decimals = quantity_decimals;
    }
}

int dl_print_line(dl_note* note, const opdet_row* line) {
    const char type = line->line_type[0];
    const char* section = (type == 'B' || type == 'b') ? "detail_line_bh"
                          : bundle_marked(line)        ? "detail_line_bd"
                                                       : "detail_line";
    // The line is set on the note only while it prints, so that print_once can bind its services,
    // and is cleared afterwards so that later sections do not pick them up. The fields printed are
    // those dl_line_fields built last, so it must have run for this same line.
    note->line = line;
    const int rc = dl_print_section(note, section, note->line_fields);
    note->line = nullptr;
    return rc;
}

int dl_new_page(dl_note* note) {
    // The wish for a page is met here, so it is cleared first; otherwise the first section after
    // the head would turn the page again. After -3 from the tail no head is printed.
    note->page_wanted = false;
    const int rc = dl_print_tail(note, false);
    if (rc == -3) return rc;
    return dl_print_head(note);
}

int dl_print_sizes(dl_note* note, const std::string& colour_code, const std::string& colour_desc,
                   const std::vector<std::string>& sizes, const std::vector<std::string>& quantities) {
    field_list fields;
    // Array elements are numbered from 1, so the first size is "size[1]" and print_once binds it
    // as element 1. Sizes and quantities are paired by position alone, and a shorter list just
    // leaves its last elements unbound.
    for (size_t i = 0; i < sizes.size(); ++i) fields.push_back({"size[" + std::to_string(i + 1) + "]", sizes[i]});
    for (size_t i = 0; i < quantities.size(); ++i)
        fields.push_back({"size_qty[" + std::to_string(i + 1) + "]", quantities[i]});
    fields.push_back({"colour_code", colour_code});
    fields.push_back({"colour_desc", colour_desc});
    return dl_print_section(note, "sizes", fields);
}

// Prints the lots and then the texts of a line that has already been printed. The result -3 stops
// the work at once; other failures are passed over and the next row is tried.
int dl_print_line_extras(dl_note* note, const opdet_row* line) {
    if (!services) return 0;
    if (services->lot_rows) {
        std::vector<dl_lot_row> lots;
        services->lot_rows(line, &lots);
        for (const dl_lot_row& lot : lots) {
            char quantity[32];
            // Lot quantities print as whole numbers, right-aligned in ten places: 12 comes out
            // after eight blanks.
            std::snprintf(quantity, sizeof quantity, "%10.0f", lot.quantity);
            if (dl_print_section(note, "detail_line", {{"lot_num", lot.lot}, {"lot_unit", quantity}, {"calc_date", lot.date}}) == -3)
                return -3;
        }
    }
    if (services->texts) {
        std::vector<std::string> texts;
        services->texts(note->header, line, &texts);
        const char type = line->line_type[0];
        const char* section = (type == 'B' || type == 'b') ? "detail_line_bh"
                              : bundle_marked(line)        ? "detail_line_bd"
                                                           : "detail_line";
        // The texts go into the same kind of section as their line, so those of a bundle line keep
        // its layout. Blank texts are printed here, unlike the order's texts in dl_print_head.
        for (const std::string& t : texts)
            if (dl_print_section(note, section, {{"extra_text", t}}) == -3) return -3;
    }
    return 0;
}
