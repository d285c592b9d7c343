/*
 * Shows a purchase contract or schedule header with its supplier and delivery address, and runs
 * the small screens reached from it. The view at the end drives the rest: it reads the supplier,
 * sets up the currency, draws the header and then loops on function keys, hiding the header while
 * a detail screen is up and drawing it again afterwards. Display, field list and detail screens
 * read the same header, terms and supplier row, and optional fields appear only when their feature
 * switch or system key is on. Delivery addresses are kept in the terms as code, source letter,
 * name and five lines, and the code and source must be set before the name and lines are filled
 * from them. The registered browses and the rate record are state shared with other callers.
 */
#include "common/purchasing/contracts/contract_header_view.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/currencies/rate_screen.h"
#include "common/purchasing/contracts/contract_currency.h"
#include "common/purchasing/contracts/contract_entry.h"
#include "common/purchasing/purchase_enquiry/purchase_enquiry.h"
#include "common/purchasing/purchase_enquiry/user_location_use.h"
#include "common/purchasing/requisitions/requisition_headers.h"
#include "common/orders/browses/common_browses.h"
#include "common/ledgers/code_browses/code_browses.h"
#include "extensions/purchasing.h"
#include "platform/base/dates.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/requisition_headers.h"

namespace {

constexpr int FILE_SLCUST = 18;
// Sizes in bytes of the row buffers handed to the customer and general address browses below; a
// buffer must hold a whole row, so these have to follow the record layouts.
constexpr int CUSTOMER_ROW = 1302;
constexpr int GENERAL_ROW = 429;
// Supplier columns the header reads that no other screen names.
constexpr int SUPPLIER_STOP_AT = 232;
constexpr int SUPPLIER_PAY_TERMS_AT = 234;
constexpr int SUPPLIER_SPECIAL_LIST_AT = 635;
constexpr int SUPPLIER_DISCOUNT_AT = 639;

std::string text(std::string_view field) { return std::string(rtrim(field)); }

// Reads a column by byte offset into the supplier row, for columns used here without a member
// name. The offsets above are tied to the layout of plsupp_row: if a column is inserted before
// them, they still compile but read other data.
std::string raw_text(const plsupp_row& row, int at, size_t width) {
    return text(field_text(reinterpret_cast<const char*>(&row) + at, width));
}

// Fixed notation with the given number of decimals and no thousands separators: 1234.5 with 2
// decimals gives "1234.50".
std::string money(double v, int decimals) {
    char b[40];
    std::snprintf(b, sizeof b, "%.*f", decimals, v);
    return b;
}

// Only the first character of the key counts, so a longer value starting with P also switches the
// price list fields on.
bool pricing_by_list() { return std::string(syskey_get("POPRICING", "00")).substr(0, 1) == "P"; }

// The five address lines are separate members, not an array; this lets loops reach them by index.
// i must be 0 to 4, as nothing checks it.
char* address_line(contract_header_terms& t, int i) {
    char* lines[] = {t.del_addr_line_0, t.del_addr_line_1, t.del_addr_line_2, t.del_addr_line_3, t.del_addr_line_4};
    return lines[i];
}
const char* address_line(const contract_header_terms& t, int i) {
    const char* lines[] = {t.del_addr_line_0, t.del_addr_line_1, t.del_addr_line_2, t.del_addr_line_3,
                           t.del_addr_line_4};
    return lines[i];
}

// Waits on a shown form for F1 or F9.
void wait_leave(const char* keys_key) {
    // Any key other than F1 and F9 that still arrives is ignored and the loop waits on. The key
    // list ends with 0, and a list of just 0 afterwards withdraws the keys again, as is done after
    // the other key reads in these screens.
    fkeys(fmsg(keys_key));
    allowkey({1, 9, 0});
    for (;;) {
        const int k = getkey();
        if (k == 1 || k == 9) break;
    }
    allowkey({0});
}

// Holds an empty set until a caller registers one; one set serves the whole program.
posched_header_browses header_browses;

}  // namespace

// Replaces the whole set, not just the members that are filled. A caller that wants to add one
// browse should start from the set in use and pass it back changed.
void posched_set_header_browses(const posched_header_browses& browses) {
    hook_note("posched_set_header_browses", browses.location != nullptr);
    header_browses = browses;
}
const posched_header_browses& posched_header_browses_in_use() { return header_browses; }

// On false the row is all zero bytes, whether the header has no supplier code or the lookup found
// nothing, so callers may go on to display it and get empty fields. The lookup depends on the
// header's purchase ledger company as well as the code.
bool posched_supplier_read(const contract_header& header, plsupp_row& supplier) {
    std::memset(&supplier, 0, sizeof supplier);
    const std::string code = text(field_text(header.supplier_code));
    if (code.empty()) return false;
    if (supplier_for_company(text(field_text(header.pl_company)).c_str(), code.c_str(), &supplier)) return true;
    // Cleared a second time because the lookup was given the row to write to, and a failed one
    // must not leave part of a record behind.
    std::memset(&supplier, 0, sizeof supplier);
    return false;
}

void posched_supplier_show(const char* form, const plsupp_row& supplier) {
    putfield(form, "currency_code", text(field_text(supplier.currency)));
    putfield(form, "supplier_pay_terms", raw_text(supplier, SUPPLIER_PAY_TERMS_AT, 4));
}

// Without the feature switch no supplier counts as stopped, whatever the column holds. With it,
// both Y and Z stop the supplier and any other character does not.
bool posched_supplier_stopped(const plsupp_row& supplier) {
    if (!using_da0383_da0421()) return false;
    const char stop = reinterpret_cast<const char*>(&supplier)[SUPPLIER_STOP_AT];
    return stop == 'Y' || stop == 'Z';
}

// Opens its own form over the screen and returns when F1 or F9 is pressed. The reference belongs
// to the contract header, not the supplier row, so it is passed in; null shows as empty.
void posched_supplier_details(const plsupp_row& supplier, const char* supplier_ref) {
    const char* form = "sched_supplier";
    openform(form);
    putfield(form, "supplier_code", text(field_text(supplier.supplier)));
    putfield(form, "supplier_name", text(field_text(supplier.name)));
    putfield(form, "supplier_alpha", text(field_text(supplier.alpha)));
    putfield(form, "currency_code", text(field_text(supplier.currency)));
    putfield(form, "supplier_ref", text(supplier_ref ? supplier_ref : ""));
    putfield(form, "supplier_pay_terms", raw_text(supplier, SUPPLIER_PAY_TERMS_AT, 4));
    if (pricing_by_list()) {
        putfield(form, "price_list_msg", fmsg("price_list_msg"));
        putfield(form, "sp_price_list_msg", fmsg("sp_price_list_msg"));
        putfield(form, "supp_disc_msg", fmsg("supp_disc_msg"));
        putfield(form, "price_list", text(field_text(supplier.price_list)));
        putfield(form, "sp_price_list", raw_text(supplier, SUPPLIER_SPECIAL_LIST_AT, 4));
        putfield(form, "discount_code", raw_text(supplier, SUPPLIER_DISCOUNT_AT, 4));
    }
    const char* lines[] = {supplier.address1, supplier.address2, supplier.address3, supplier.address4,
                           supplier.address5};
    // The width is given here because the array of pointers no longer carries the size of each
    // field. Index 0 goes to the form field address_1.
    for (int i = 0; i < 5; ++i) putfield(form, "address_" + std::to_string(i + 1), text(field_text(lines[i], 34)));
    wait_leave("list_9");
    closform(form);
}

// Fills a form that is already open and changes no data, so it can be called again to redraw after
// another screen. Optional fields get their label together with their value, which leaves both
// blank when the feature is off.
void posched_header_display(const char* form, const contract_header& h, const plsupp_row& supplier,
                            const contract_header_terms& t) {
    putfield(form, "schedule", text(field_text(h.schedule)));
    // Any kind other than A and B gets the text of type C.
    putfield(form, "type_msg", fmsg(h.kind == 'A' ? "type_A" : h.kind == 'B' ? "type_B" : "type_C"));
    putfield(form, "supplier_code", text(field_text(h.supplier_code)));
    putfield(form, "supplier_ref", text(field_text(h.supplier_ref)));
    putfield(form, "pl_company", text(field_text(h.pl_company)));
    putfield(form, "nl_company", text(field_text(h.nl_company)));
    // A header whose flag was never set holds a zero byte; it is shown as N instead of putting a
    // NUL on the form. The complete and print status flags below follow the same rule.
    putfield(form, "suspended", std::string(1, h.suspended ? h.suspended : 'N'));
    putfield(form, "expiry_date", h.expiry_date ? datconv(h.expiry_date) : "");
    putfield(form, "description", text(field_text(h.description)));
    putfield(form, "create_date", h.create_date ? datconv(h.create_date) : "");
    if (pricing_by_list()) {
        putfield(form, "price_list_msg", fmsg("price_list_msg"));
        putfield(form, "price_list", text(field_text(h.price_list)));
    }
    if (using_da0238()) {
        putfield(form, "delivery_add_msg", fmsg("delivery_address"));
        putfield(form, "delivery_address", text(field_text(t.del_addr_code)));
    }
    if (using_da0361()) {
        putfield(form, "location_code_text", fmsg("location_code_text"));
        putfield(form, "location_code", text(field_text(t.location)));
    }
    if (using_da0682()) {
        putfield(form, "consolidate_text", fmsg("consolidate_text"));
        putfield(form, "consolidate", text(field_text(t.consolidated)));
    }
    const int vd = posched_value_decimals();
    // Type B has no value limits or running total on the form, so those three fields are left
    // untouched for it.
    if (h.kind != 'B') {
        putfield(form, "max_value", money(h.max_value, vd));
        putfield(form, "max_value_action", money(h.max_value_action, vd));
        putfield(form, "value", money(h.value, vd));
    }
    putfield(form, "supplier_name", text(field_text(supplier.name)));
    if (h.kind == 'A') {
        putfield(form, "supplier_pay_terms", raw_text(supplier, SUPPLIER_PAY_TERMS_AT, 4));
        putfield(form, "complete", std::string(1, t.complete[0] ? t.complete[0] : 'N'));
        putfield(form, "print_status", std::string(1, t.print_status[0] ? t.print_status[0] : 'N'));
        putfield(form, "payment_terms", text(field_text(t.payment_terms)));
        putfield(form, "delivery_terms", text(field_text(t.delivery_terms)));
        putfield(form, "suspended_reason", text(field_text(t.suspended_reason)));
        char rate[32];
        // Right-aligned in 10 characters, and text() strips only the right side, so the leading
        // blanks stay and the rates line up: 1.25 with 4 decimals is shown as four blanks and
        // "1.2500".
        std::snprintf(rate, sizeof rate, "%10.*f", posched_rate_decimals(), t.contract_rate);
        putfield(form, "contract_rate", text(rate));
        // The five references lie one after another in a single field, 11 bytes each: i = 2 reads
        // bytes 22 to 32 and fills cross_reference_3.
        for (int i = 0; i < 5; ++i)
            putfield(form, "cross_reference_" + std::to_string(i + 1),
                     text(field_text(t.cross_references + 11 * i, 11)));
    }
}

// Gives the header as name and value pairs in a fixed order, formatted like the screen, with zero
// dates empty and unset flags as N. Pairs of a feature that is off are left out altogether, so a
// reader must look them up by name and not by position.
std::vector<print_pair> posched_header_fields(const contract_header& h, const contract_header_terms& t) {
    std::vector<print_pair> f = {
        {"schedule", text(field_text(h.schedule))},
        {"supplier_code", text(field_text(h.supplier_code))},
        {"supplier_ref", text(field_text(h.supplier_ref))},
        {"pl_company", text(field_text(h.pl_company))},
        {"nl_company", text(field_text(h.nl_company))},
    };
    if (using_da0238()) f.push_back({"delivery_addr_code", text(field_text(t.del_addr_code))});
    f.push_back({"suspended", std::string(1, h.suspended ? h.suspended : 'N')});
    if (pricing_by_list()) f.push_back({"price_list", text(field_text(h.price_list))});
    f.push_back({"expiry_date", h.expiry_date ? datconv(h.expiry_date) : ""});
    f.push_back({"description", text(field_text(h.description))});
    const int vd = posched_value_decimals();
    if (h.kind == 'A' || h.kind == 'C') {
        f.push_back({"max_value", money(h.max_value, vd)});
        f.push_back({"max_value_action", money(h.max_value_action, vd)});
    }
    // Stricter than the screen: besides the feature switch, the location use of the header's buyer
    // must be A, otherwise the pair is omitted. The buffer holds that one letter and a NUL.
    if (using_da0361()) {
        char use[2] = {};
        pouser_location_use(text(field_text(h.buyer)).c_str(), use);
        if (use[0] == 'A') f.push_back({"location_code", text(field_text(t.location))});
    }
    if (using_da0682()) f.push_back({"consolidate", text(field_text(t.consolidated))});
    if (h.kind == 'A') {
        f.push_back({"complete", std::string(1, t.complete[0] ? t.complete[0] : 'N')});
        f.push_back({"print_status", std::string(1, t.print_status[0] ? t.print_status[0] : 'N')});
        f.push_back({"payment_terms", text(field_text(t.payment_terms))});
        f.push_back({"delivery_terms", text(field_text(t.delivery_terms))});
        f.push_back({"suspended_reason", text(field_text(t.suspended_reason))});
        char rate[32];
        std::snprintf(rate, sizeof rate, "%10.*f", posched_rate_decimals(), t.contract_rate);
        // Here the padding is trimmed away, unlike on the form, where it keeps the column aligned.
        f.push_back({"contract_rate", std::string(trim(rate))});
        for (int i = 0; i < 5; ++i)
            f.push_back({"cross_references[" + std::to_string(i + 1) + "]",
                         text(field_text(t.cross_references + 11 * i, 11))});
    }
    return f;
}

// Rebuilds the source, name and lines of the terms from the address code. They are overwritten in
// every case: an empty or unknown code blanks them, so an address typed by hand does not survive a
// call.
void posched_delivery_fill(const contract_header& header, contract_header_terms& terms) {
    (void)header;
    char source = terms.del_addr_source[0] ? terms.del_addr_source[0] : ' ';
    const std::string code = text(field_text(terms.del_addr_code));
    poreq_x found{};
    // The source goes in by address, so the lookup can settle which file the code belongs to; if
    // it is still blank after a hit, the address is taken as a general one, G.
    if (!code.empty() && poreq_delivery_address(code.c_str(), &source)) {
        field_set(found.del_addr_code, code);
        found.del_addr_source[0] = source == ' ' ? 'G' : source;
        // The fill routine works on a requisition and its extension; only the extension carries
        // the address, so an empty requisition row goes along to satisfy the call.
        poreq_row unused{};
        poreq_delivery_fill(unused, found);
    }
    // A code that was not found leaves found all zero, so the source becomes blank here while the
    // code itself stays in the terms.
    terms.del_addr_source[0] = code.empty() ? ' ' : found.del_addr_source[0] ? found.del_addr_source[0] : ' ';
    terms.del_addr_source[1] = '\0';
    // The lengths are those of the fields in the terms, so the matching requisition fields must be
    // at least as wide.
    std::memcpy(terms.del_addr_name, found.del_addr_name, sizeof terms.del_addr_name);
    const char* lines[] = {found.del_addr_line_0, found.del_addr_line_1, found.del_addr_line_2, found.del_addr_line_3,
                           found.del_addr_line_4};
    for (int i = 0; i < 5; ++i) std::memcpy(address_line(terms, i), lines[i], sizeof terms.del_addr_line_0);
}

// Lets the clerk pick an address from one of three files by five routes. The terms are changed
// only after a browse returns a choice; leaving the menu or a browse gives false with the old
// address intact.
bool posched_delivery_choose(const contract_header& header, contract_header_terms& terms) {
    // The first entry of the list comes back as 2, not 1: general_addr is 2, the customer browses
    // are 3 and 4, the supplier browses 5 and 6. A new entry shifts the cases below.
    const int picked =
        pcselbrw({"general_addr", "cust_alpha_browse", "cust_browse", "supp_alpha_browse", "supp_browse"});
    char code[16] = {};
    std::snprintf(code, sizeof code, "%.10s", text(field_text(terms.del_addr_code)).c_str());
    char source = ' ';
    switch (picked) {
        case 2: {
            std::vector<char> row(GENERAL_ROW);
            // The row starts with the current code, at most 10 characters and a NUL.
            std::snprintf(row.data(), 11, "%.10s", code);
            if (!code_name_browse(code, row.data(), "general_addr")) return false;
            source = 'G';
            break;
        }
        case 3:
        case 4: {
            std::vector<char> row(CUSTOMER_ROW);
            // One browse serves both customer entries; the 1 or 2 follows from which was picked,
            // alphabetical or by code. The supplier case below does the same.
            if (!cust_browse(FileOpen(FILE_SLCUST, 1), code, fmsg("customers").c_str(), picked == 3 ? 1 : 2, 0, "", 0,
                             0, 0, row.data()))
                return false;
            // The customer code is taken from the first 9 bytes of the raw row and cut to 8
            // characters.
            std::snprintf(code, sizeof code, "%.8s", text(field_text(row.data(), 9)).c_str());
            source = 'C';
            break;
        }
        case 5:
        case 6: {
            plsupp_row row{};
            if (!browse_generic(-1, code, fmsg("suppliers").c_str(), picked == 5 ? 1 : 2, 0,
                                text(field_text(header.pl_company)).c_str(), 1, 0, &row))
                return false;
            std::snprintf(code, sizeof code, "%.8s", text(field_text(row.supplier)).c_str());
            source = 'S';
            break;
        }
        default: return false;
    }
    // Code and source must both be in place before the fill, which reads them to find the name and
    // lines. For supplier "S100" the terms get that code and source S, and the fill then looks it
    // up with that source.
    field_set(terms.del_addr_code, text(code));
    terms.del_addr_source[0] = source;
    terms.del_addr_source[1] = '\0';
    posched_delivery_fill(header, terms);
    return true;
}

// Writes to the delivery form, which the caller must have opened. A source other than C, S or G
// clears the source text, so none is left from an earlier address.
void posched_delivery_show(const contract_header& header, const contract_header_terms& terms) {
    (void)header;
    const char* form = "delivery";
    putfield(form, "delivery_code", text(field_text(terms.del_addr_code)));
    const char source = terms.del_addr_source[0];
    const char* key = source == 'C'   ? "del_source_customer"
                      : source == 'S' ? "del_source_supplier"
                      : source == 'G' ? "del_source_general"
                                      : nullptr;
    putfield(form, "source_msg", key ? fmsg(key) : std::string());
    putfield(form, "delivery_name", text(field_text(terms.del_addr_name)));
    for (int i = 0; i < 5; ++i)
        putfield(form, "address_" + std::to_string(i + 1), text(field_text(address_line(terms, i), 34)));
}

// With choose false the address is only shown until F1 or F9. With choose true the terms are
// edited in place and F9 is the way out; there is no cancel that restores the former address.
void posched_delivery_screen(const contract_header& header, contract_header_terms& terms, bool choose) {
    openform("delivery");
    posched_delivery_show(header, terms);
    if (!choose) {
        wait_leave("list_9");
    } else {
        // The name and lines are typed here, where the header form has no
        // room left for them, or chosen on F2 from the addresses on file.
        char name[33] = {};
        char lines[5][33] = {};
        // Copies the terms into the typing buffers. It has to run again after an address is
        // chosen, or the next pass would write the old buffer contents back over the new address.
        auto load = [&] {
            std::snprintf(name, sizeof name, "%s", text(field_text(terms.del_addr_name)).c_str());
            for (int i = 0; i < 5; ++i)
                std::snprintf(lines[i], sizeof lines[i], "%s", text(field_text(address_line(terms, i), 34)).c_str());
        };
        load();
        for (;;) {
            int n = 0;
            // The fields are declared afresh on every pass, numbered from 1: the name is field 1
            // and the lines are 2 to 6.
            usefield(++n, "delivery_name", 0, field_ref(name), "S32");
            for (int i = 0; i < 5; ++i)
                usefield(++n, "address_" + std::to_string(i + 1), 0, field_ref(lines[i]), "S32");
            fkeys(fmsg("list_29"));
            allowkey({1, 2, 9, 0});
            const int k = newget(1, 0);
            allowkey({0});
            // What was typed goes into the terms before the key is looked at, so it is kept when
            // F9 leaves and also when F2 is pressed but no address is then chosen.
            field_set(terms.del_addr_name, text(name));
            for (int i = 0; i < 5; ++i) field_set(address_line(terms, i), sizeof terms.del_addr_line_0, text(lines[i]));
            if (k == 9) break;
            if (k == 2) {
                if (posched_delivery_choose(header, terms)) {
                    load();
                    posched_delivery_show(header, terms);
                }
                continue;
            }
            // F1 does not leave this screen; it sounds the bell and the entry goes on.
            if (k == 1) bell();
        }
    }
    closform("delivery");
}

// Offers the rate screen for the supplier's currency and takes over the result. It returns true
// only when new rates went into the terms; each refusal and an abandoned rate screen leave the
// terms as they were.
bool posched_rates_key(const char* form, const plsupp_row& supplier, contract_header_terms& terms) {
    const std::string currency = text(field_text(supplier.currency));
    if (currency.empty()) {
        fpopmsg("supplier_local");
        return false;
    }
    char base[8];
    // Cuts or pads the base currency to exactly three characters for the pair test.
    std::snprintf(base, sizeof base, "%-3.3s", syskey_get("BASECURR", "00"));
    gettime();
    // A pair that is fixed on today's date has no rate to vary, so the screen is not offered.
    if (std::string(curr_pair_fixed(currency.c_str(), base, sysdate)) == "Y") {
        fpopmsg("fixed_rate", currency);
        return false;
    }
    // Works on a copy: the shared rate record is replaced only after the screen returned -1, the
    // result taken here as accepted.
    rate_record record = posched_rate_record();
    if (curr_rate_screen(&record, 1) != -1) return false;
    posched_rate_record_set(record);
    terms.exrate1 = record.rate;
    terms.exrate2 = record.cross_rate;
    field_set(terms.exop1, std::string(1, record.op[0]));
    field_set(terms.exop2, std::string(1, record.cross_op[0]));
    // The contract rate is derived from the same record as the two rates and operators stored
    // above. They must change together, or the rate shown would not match its parts.
    terms.contract_rate = curr_variable_rate(&record);
    char rate[32];
    std::snprintf(rate, sizeof rate, "%10.*f", posched_rate_decimals(), terms.contract_rate);
    putfield(form, "contract_rate", text(rate));
    return true;
}

// Returns 1 when left with F1 or after the schedule action was offered, 9 when F9 passes a header
// on without that action, and 0 when F9 was refused with a message. Only the refusal of a stopped
// supplier depends on amend alone; the suspended and expiry checks apply when the action is due.
int posched_header_view(const char* form, contract_header& header, plsupp_row& supplier, const char* user,
                        bool amend, contract_header_terms& terms, const char* po_type) {
    openform(form);
    // The result is not needed: a supplier that is not found leaves a zeroed row, which shows as
    // empty fields. The read must come before the currency setup, which takes the currency from
    // this row.
    posched_supplier_read(header, supplier);
    posched_currency_setup(text(field_text(header.pl_company)).c_str(), text(field_text(supplier.currency)).c_str(),
                           terms, header, true);
    posched_header_display(form, header, supplier, terms);
    posched_supplier_show(form, supplier);
    // F7 needs both features, and the same flag decides the key text, the allowed keys and the
    // branch below, so the three agree.
    const bool delivery = using_da0238() && using_da0769();
    const bool action = amend && header.kind == 'C';
    int result = 1;
    for (;;) {
        std::string keys = fmsg(action ? "act_list_189" : "list_189");
        if (delivery) keys += "  " + fmsg("f7_delivery_address");
        fkeys(keys);
        if (delivery)
            allowkey({1, 7, 8, 9, 0});
        else
            allowkey({1, 8, 9, 0});
        const int k = getkey();
        allowkey({0});
        if (k == 1) break;
        // The detail screens stand where the header stood: it is taken off
        // the screen meanwhile, else its labels show through theirs.
        if ((k == 7 && delivery) || k == 8) {
            hideform(form);
            if (k == 7)
                posched_delivery_screen(header, terms, false);
            else
                posched_supplier_details(supplier, text(field_text(header.supplier_ref)).c_str());
            // The detail screen took the header's place, so the header is drawn in full again
            // before the next key is read.
            posched_header_display(form, header, supplier, terms);
            posched_supplier_show(form, supplier);
            continue;
        }
        if (k != 9) continue;
        if (amend && posched_supplier_stopped(supplier)) {
            fpopmsg("supplier_stopped", text(field_text(header.supplier_code)));
            result = 0;
            break;
        }
        if (!action) {
            result = 9;
            break;
        }
        // The action is refused for a suspended schedule first and then for an expired one, so a
        // schedule that is both gets only the first message. An expiry date of 0 counts as
        // current.
        if (header.suspended == 'Y') {
            fpopmsg("suspended_sched", text(field_text(header.schedule)));
            result = 0;
            break;
        }
        if (!posched_date_current(header.expiry_date)) {
            fpopmsg("expired_sched", text(field_text(header.schedule)));
            result = 0;
            break;
        }
        // The action's screens stand where the header stood.
        hideform(form);
        // The outcome of the action is not passed on: the caller gets 1 also when no action is
        // registered and only a message appeared.
        posched_schedule_action(user, header, terms, po_type);
        result = 1;
        break;
    }
    // Every way out of the loop comes through here, so the key line is cleared and the form closed
    // even when it was hidden for the action.
    fkeys("");
    closform(form);
    return result;
}
