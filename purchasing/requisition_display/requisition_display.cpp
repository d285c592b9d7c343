/*
 * Fills the screen forms of a purchase requisition and runs the enquiry in which a clerk moves
 * between its header, history, supplier and delivery pages. The header display calls the supplier
 * and history fillers on its own form, and the enquiry calls the same fillers for separate pages.
 * Exchange rates pass through a rate record kept outside this code: it has to be set up
 * successfully just before it is read. The context carries the access level and the foreign total
 * once worked out, so redrawing the header does not add up the lines again. Settings and project
 * switches decide which optional fields and keys appear.
 */
#include "purchasing/requisition_display/requisition_display.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/currencies/currency_records.h"
#include "common/ledgers/currencies/rate_screen.h"
#include "common/purchasing/purchase_enquiry/purchase_enquiry.h"
#include "common/purchasing/purchase_settings/purchase_settings.h"
#include "common/purchasing/requisition_approval/requisition_approval.h"
#include "common/purchasing/requisition_checks/requisition_checks.h"
#include "common/purchasing/requisitions/requisition_headers.h"
#include "common/purchasing/requisitions/requisition_lines.h"
#include "extensions/purchasing.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "purchasing/order_locations/order_locations.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/company_paths.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/purchase_orders.h"
#include "tables/purchase_users.h"
#include "tables/requisition_headers.h"
#include "tables/requisitions.h"

namespace {

// Returns a string of its own, so the result may outlive the text passed in.
std::string trimmed(std::string_view s) { return std::string(rtrim(s)); }

constexpr int COMPANY_ROW = WORKDIR_ROW;

// A field may fill its width without a terminator, so strnlen stops at the width. Trailing blanks
// go too, which makes a blank-filled field come out empty; the empty() tests on currency and order
// number below depend on that.
std::string text(const char* field, size_t width) { return std::string(trimmed(std::string(field, strnlen(field, width)))); }
// Takes the width from the array type. A pointer has lost its size and must use the two-argument
// form, as the address lines and user ids do.
template <size_t N>
std::string text(const char (&field)[N]) {
    return text(field, N);
}

// The amount is left-justified in twenty characters: 12.5 with two decimals gives "12.50" and
// fifteen blanks.
std::string money(double value, int decimals) {
    char out[48];
    std::snprintf(out, sizeof out, "%-20.*f", decimals, value);
    return out;
}

// Day 0 stands for a step that has no date yet, and gives an empty field instead of a converted
// date.
std::string date_text(int32_t day) { return day == 0 ? std::string() : datconv(day); }

// The later of the required date and the creation date, as text (day 1
// when neither is given).
std::string rate_date(const poreq_row& header) {
    // A negative answer from datchk counts as no date, so it becomes 0 and the creation date wins.
    // The lookup thus gets a positive day in each case: with neither date given it is day 1.
    long required = datchk(text(header.required_date));
    if (required < 0) required = 0;
    long day = std::max<long>(required, header.create_date);
    if (day <= 0) day = 1;
    return datconv(day);
}

// Sets up the header's rate record (DA0659): 0 when it is set up.
int header_rates(const poreq_row& header, const poreq_x& ext) {
    const std::string base = text(syskey_basecurr(), 4);
    // A requisition without a currency is taken to be in the base currency, so both sides of the
    // conversion are then the same.
    std::string currency = text(header.currency_code);
    if (currency.empty()) currency = base;
    // On 0 the callers fetch the result with curr_last_rate(). Nothing that sets up other rates
    // may come between the two calls, or they would read the wrong record.
    return curr_convert_with_rates(currency.c_str(), base.c_str(), ext.exrate1, ext.exop1, ext.exrate2, ext.exop2,
                                   rate_date(header).c_str(), header.pl_company, 0, 0);
}

}  // namespace

// The form must have fields named after the prefix: "buyer" fills buyer_id and buyer_name. The
// user is a bare pointer into a header field, so its length is limited to POREQ_USER_LEN.
void poreq_user_show(const char* form, const char* prefix, const char* user) {
    const std::string p = prefix;
    putfield(form, p + "_id", text(user, POREQ_USER_LEN));
    putfield(form, p + "_name", trimmed(std::string(poreq_user_name(user))));
}

// The precision in the format reads at most eight characters, so an id without a terminator will
// do, and a null user becomes eight blanks. When no record is found the field is emptied, so that
// the limit of the user shown before does not stay on the form.
void poreq_user_limit_show(const char* form, const char* user) {
    pouser_row row{};
    char id[POREQ_USER_LEN + 1];
    std::snprintf(id, sizeof id, "%-8.8s", user ? user : "");
    if (pouser_read(id, &row) == 1) putfield(form, "requisition_limit", money(row.authorise_limit, syskey_localdec()));
    else putfield(form, "requisition_limit", "");
}

// Fills whichever form is named: the "history" page or the header form itself. The required date
// is held as text and goes in as it is, while the other dates are day numbers and show empty at 0.
void poreq_history_show(const char* form, const poreq_row& header) {
    openform(form);
    putfield(form, "required_date", text(header.required_date));
    putfield(form, "create_date", date_text(header.create_date));
    putfield(form, "buyer_date", date_text(header.buyer_date));
    putfield(form, "amend_date", date_text(header.amend_date));
    putfield(form, "buyer_check", date_text(header.buyer_ok));
    putfield(form, "manager_check", date_text(header.manager_ok));
    putfield(form, "budget_check", date_text(header.budget_ok));
    putfield(form, "final_check", date_text(header.final_ok));
    putfield(form, "commit_date", date_text(header.commit_date));
    poreq_user_show(form, "requester", header.requisitioner);
    poreq_user_show(form, "next_user", header.next_id);
    poreq_user_show(form, "buyer", header.buyer_id);
    poreq_user_show(form, "manager", header.manager_id);
    poreq_user_show(form, "budget", header.budget_id);
    poreq_user_show(form, "final", header.final_id);
    poreq_user_show(form, "commit", header.commit_id);
}

// Also serves two forms, the "supplier" page and the header. It leaves the form open, and closing
// it is up to the caller.
void poreq_supplier_show(const char* form, const poreq_row& header, const poreq_x& ext) {
    openform(form);
    putfield(form, "supplier_code", text(header.supplier_code));
    putfield(form, "supplier_name", text(header.supplier_name));
    putfield(form, "supplier_alpha", text(header.supplier_alpha));
    putfield(form, "supplier_ref", text(header.supplier_ref));
    putfield(form, "currency_code", text(header.currency_code));
    // The rate stored in the header is the fallback. It is replaced only with DA0659 on and the
    // rates set up, and the order of the test matters, since the record is read only after
    // header_rates has returned 0.
    double rate = header.currency_rate;
    if (using_da0659() && header_rates(header, ext) == 0) {
        rate_record record = curr_last_rate();
        rate = curr_variable_rate(&record);
    }
    char rate_text[40];
    std::snprintf(rate_text, sizeof rate_text, "%-20.6f", rate);
    putfield(form, "currency_rate", rate_text);
    const char* lines[] = {header.address_1, header.address_2, header.address_3, header.address_4, header.address_5};
    // The array elements count from 1 on the form but from 0 here. The width is given by hand
    // because the lines are reached through pointers.
    for (int i = 0; i < 5; ++i) putarray(form, "address", i + 1, text(lines[i], 33));
    // Only the first character of the setting counts. substr on an empty setting gives an empty
    // string, which simply does not match, so no length check is needed.
    if (std::string(syskey_get("POPRICING", "00")).substr(0, 1) == "P") {
        putfield(form, "price_list_msg", fmsg("price_list_msg"));
        putfield(form, "supp_disc_msg", fmsg("supp_disc_msg"));
        putfield(form, "price_list", text(header.price_list));
        putfield(form, "discount_code", text(header.discount_code));
    }
}

void poreq_delivery_show(const poreq_row& header, const poreq_x& ext) {
    (void)header;
    const char* form = "delivery";
    openform(form);
    putfield(form, "delivery_code", text(ext.del_addr_code));
    // The first character selects the message. Any other value, a blank included, leaves the key
    // null and the message field is emptied, so no earlier text remains.
    const char source = ext.del_addr_source[0];
    const char* key = source == 'C' ? "del_source_customer"
                      : source == 'G' ? "del_source_general"
                      : source == 'S' ? "del_source_supplier"
                                      : nullptr;
    putfield(form, "source_msg", key ? fmsg(key) : std::string());
    putfield(form, "delivery_name", text(ext.del_addr_name));
    const char* lines[] = {ext.del_addr_line_0, ext.del_addr_line_1, ext.del_addr_line_2, ext.del_addr_line_3,
                           ext.del_addr_line_4};
    // Here the lines go to separate fields, address_1 to address_5, and not to an array as on the
    // supplier page.
    for (int i = 0; i < 5; ++i) putfield(form, "address_" + std::to_string(i + 1), text(lines[i], 34));
}

// The total is kept in the context, with its flag: a total kept for the
// process would be shown for the next context done, of another requisition
// or of another company opened since.
double poreq_foreign_total(poreq_context& context, const poreq_row& header) {
    // The flag decides, not the amount, so a total of 0 is kept like any other. A context reused
    // for another requisition must have the flag cleared first, or it returns the earlier total.
    if (context.foreign_total_done) return context.foreign_total;
    double kept = 0;
    const int decimals = poreq_currency_decimals(header.pl_company, header.currency_code);
    const std::string path = std::string(FilePrefix(POREQD_FILE)) + "poreqd.m";
    const dbi_handle handle(dbi_open(path.c_str(), 0, 0, 0));
    if (handle.ok()) {
        char key[32];
        std::snprintf(key, sizeof key, "%-10.10s", header.requisition_number);
        // The number is copied because key is handed to each read as its buffer, and the loop
        // needs a fixed value to compare with.
        const std::string number(key, POREQ_NUMBER_LEN);
        poreqd_row line{};
        // This read takes no row and its result is not looked at. It only places the handle at the
        // requisition's number, and the DBI_NEXT reads that follow bring the lines.
        dbi_read(handle.get(), DBI_EQUAL, key, 1, 0, nullptr, 0);
        // Stops at the end of the table, on a failed read or at the first line of another
        // requisition, so it relies on a requisition's lines standing together in this index. The
        // sum is rounded to the currency's decimals after each line, not once at the end.
        while (dbi_read(handle.get(), DBI_NEXT, key, 1, 0, &line, sizeof line) >= 0 &&
               std::strncmp(line.requisition_number, number.c_str(), POREQ_NUMBER_LEN) == 0)
            kept = pellround(kept + line.total_fcost, decimals);
    }
    // The result is kept even when the table did not open or had no lines, so 0 is then returned
    // for the rest of this context's life without another attempt.
    context.foreign_total = kept;
    context.foreign_total_done = 1;
    return kept;
}

void poreq_header_show(const char* form, const poreq_row& header, const poreq_x& ext, poreq_context& context) {
    openform(form);
    const int local = syskey_localdec();
    putfield(form, "requisition_number", text(header.requisition_number));
    putfield(form, "split_requisition", text(header.split_requisition));
    putfield(form, "paper_number", text(header.paper_number));
    putfield(form, "purchase_order", text(header.purchase_order));
    putfield(form, "pl_company", text(header.pl_company));
    putfield(form, "nl_company", text(header.nl_company));
    putfield(form, "comment", text(header.comment));
    putfield(form, "description", text(header.description));
    putfield(form, "commit_year", text(header.commit_year));
    putfield(form, "status", poreq_status_char(header.current_status));
    putfield(form, "status_text", poreq_status_text(header.current_status));
    putfield(form, "total_cost", money(header.total_cost, local));
    // The optional blocks write the prompt along with the value, because the caption is itself a
    // field: with the switch off neither is filled in.
    if (using_da0569()) {
        putfield(form, "req_type_msg", fmsg("req_type_msg"));
        putfield(form, "req_type", text(ext.typenum, 10));
        putfield(form, "req_type_desc", text(ext.type_description));
    }
    if (using_da0585()) {
        putfield(form, "year_prompt", fmsg("year_prompt"));
        putfield(form, "period_prompt", fmsg("period_prompt"));
        putfield(form, "year", text(ext.act_comm_year));
        putfield(form, "period", text(ext.act_comm_period));
    }
    if (syskey_yes("MR_INSTAL", "00")) {
        putfield(form, "include_mrp", fmsg("include_mrp"));
        putfield(form, "mrp_flag", text(header.mrp_flag));
        putfield(form, "mrp_firm_prompt", fmsg("mrp_firm_prompt"));
        putfield(form, "mrp_firm_planned", text(header.mrp_firm_planned));
    }
    if (using_da0238()) {
        putfield(form, "delivery_add_msg", fmsg("delivery_address"));
        putfield(form, "delivery_address", text(ext.del_addr_code));
    }
    // Worked out once, ahead of the branch that reads the record. Calls added between here and
    // curr_last_rate() must leave the rate record alone.
    const bool conversion = using_da0659() != 0 && header_rates(header, ext) == 0;
    if (!text(header.currency_code).empty()) {
        putfield(form, "foreign_cost_prompt", fmsg("foreign_cost"));
        const int decimals = poreq_currency_decimals(header.pl_company, header.currency_code);
        double foreign = 0;
        if (conversion) {
            // The kept rates take the base currency into the requisition's,
            // to the currency's decimals.
            rate_record record = curr_last_rate();
            foreign = curr_apply_rate(header.total_cost, &record, decimals);
        } else {
            // Without usable rates the foreign cost is the sum of the lines' own foreign amounts,
            // taken from the context after the first time.
            foreign = poreq_foreign_total(context, header);
        }
        putfield(form, "total_foreign_cost", money(foreign, decimals));
    } else {
        // Both fields are emptied for a requisition without a currency, since the form may still
        // hold those of one shown earlier.
        putfield(form, "foreign_cost_prompt", "");
        putfield(form, "total_foreign_cost", "");
    }
    const char* analysis[] = {header.analysis_code_1, header.analysis_code_2, header.analysis_code_3};
    for (int i = 0; i < 3; ++i) putarray(form, "analysis", i + 1, text(analysis[i], 11));
    putarray(form, "memo", 1, text(header.memo1));
    putarray(form, "memo", 2, text(header.memo2));
    if (using_da0361()) {
        putfield(form, "location_code_text", fmsg("loc_code_text"));
        putfield(form, "location_code", text(ext.location));
    }
    if (using_da0682()) {
        putfield(form, "consolidate_text", fmsg("consolidate_text"));
        // Both 'y' and 'c' show as "y"; anything else, an empty field included, shows as "n".
        const char c = ext.consolidated[0];
        putfield(form, "consolidate", c == 'y' || c == 'c' ? "y" : "n");
    }
    // Shown in enquiry only. The gross value is the non-recoverable VAT plus the total cost: 15
    // and 100 give 115, with as many decimals as STVALDEC says.
    if (using_da0361_da0370() && context.level == 'E') {
        const int decimals = syskey_int("STVALDEC", "00");
        const double nonrec = poreq_nonrec_vat_total(header.requisition_number, 'R');
        char out[48];
        putfield(form, "nonrecvat_text", fmsg("nonrecvat_text"));
        std::snprintf(out, sizeof out, "%-*.*f", 20, decimals, nonrec);
        putfield(form, "nonrecvat", out);
        putfield(form, "gross_value_text", fmsg("gross_value_text"));
        std::snprintf(out, sizeof out, "%-*.*f", 20, decimals, nonrec + header.total_cost);
        putfield(form, "gross_value", out);
    }
    // Both fill their fields in this same form. They come before useform so that the form is
    // complete when it is put to use.
    poreq_supplier_show(form, header, ext);
    poreq_history_show(form, header);
    useform(form);
    flushscr();
}

namespace {

// Shows a page until the clerk leaves it with F9 (or F1).
void page_until_done(const char* prompt) {
    // The key itself is ignored because either one means leaving the page. The list given to
    // allowkey ends with 0, and the bare 0 afterwards drops this page's keys before the caller
    // sets its own.
    fkeys(fmsg(prompt));
    allowkey({1, 9, 0});
    getkey();
    allowkey({0});
}

// The pop-up that a completed requisition's order warrants before it is
// deleted.
void completed_notice(const poreq_row& header) {
    // Only informs; the question whether to delete comes from the caller afterwards. No order
    // number gives the plain completed message, a number without a record gives po_missing, and an
    // order with a status that is neither blank nor NUL gives po_printed.
    const std::string order = text(header.purchase_order);
    if (order.empty()) {
        fpopmsg("req_completed");
        return;
    }
    pohead_row row{};
    if (po_order_read(order.c_str(), &row) != 1) {
        fpopmsg("po_missing");
        return;
    }
    if (row.status[0] != ' ' && row.status[0] != '\0') fpopmsg("po_printed", order);
    else fpopmsg("req_completed");
}

}  // namespace

// Loops until a key ends the enquiry and returns that key, or POREQ_ENQUIRY_DELETE once a deletion
// is confirmed. The header row is not deleted here, so the caller has to act on that value.
int poreq_header_enquiry(const char* form, const poreq_row& header, poreq_context& context, const poreq_x& ext) {
    openform(form);
    // Deletion needs three things together: a level other than enquiry, PODELCOMP switched on and
    // a requisition at status 5.
    const bool may_delete = context.level != 'E' && syskey_yes("PODELCOMP", "00") && header.current_status == '5';
    const bool delivery = using_da0238() && using_da0769();
    for (;;) {
        useform(form);
        std::string prompt = fmsg(may_delete ? "list_1458914" : "list_148914");
        if (delivery) prompt += "  " + fmsg("f7_delivery_address");
        fkeys(prompt);
        // The allowed keys follow the same two flags as the prompt above. A new key has to go into
        // both, and into the switch, or it is offered without working or works without being
        // offered.
        if (may_delete && delivery) allowkey({1, 4, 5, 7, 8, 9, 14, 0});
        else if (may_delete) allowkey({1, 4, 5, 8, 9, 14, 0});
        else if (delivery) allowkey({1, 4, 7, 8, 9, 14, 0});
        else allowkey({1, 4, 8, 9, 14, 0});
        const int key = getkey();
        allowkey({0});
        switch (key) {
            case 1: return 1;
            // Each page stands where the header stands: the header is off
            // the screen while it is up and shown again after it.
            case 4:
                hideform(form);
                poreq_history_show("history", header);
                page_until_done("list_9");
                closform("history");
                // The whole header is filled again, not just shown. The foreign total comes from
                // the context by then, so returning from a page does not read the lines again.
                poreq_header_show(form, header, ext, context);
                break;
            case 5: {
                completed_notice(header);
                // With DA0269 on the question is asked without a text of its own; otherwise it
                // names the requisition. A refusal goes back to the header with nothing changed.
                const int confirmed =
                    using_da0269() ? confirm("") : confirm(fmsg("del_requisition", text(header.requisition_number)));
                if (!confirmed) break;
                // The locations are removed only after the confirmation and before the return, so
                // a caller that receives POREQ_ENQUIRY_DELETE finds them already dealt with under
                // DA0361.
                if (using_da0361()) poreq_loc_delete(header.requisition_number);
                return POREQ_ENQUIRY_DELETE;
            }
            case 7:
                hideform(form);
                poreq_delivery_show(header, ext);
                page_until_done("list_9");
                closform("delivery");
                poreq_header_show(form, header, ext, context);
                break;
            case 8: {
                hideform(form);
                poreq_supplier_show("supplier", header, ext);
                // The rate key is offered only where there is a currency to convert and DA0659 is
                // on. Otherwise 4 is left out of the allowed keys as well as the prompt.
                const bool rates = using_da0659() && !text(header.currency_code).empty();
                for (;;) {
                    fkeys(rates ? fmsg("list_9") + "  " + fmsg("F4_EMU_Rates") : fmsg("list_9"));
                    if (rates) allowkey({1, 4, 9, 0});
                    else allowkey({1, 9, 0});
                    const int k = getkey();
                    allowkey({0});
                    // The rates are set up afresh right before the record is read. If that fails,
                    // neither test matches and the loop simply asks for a key again, with the
                    // supplier page still up.
                    if (k == 4 && header_rates(header, ext) == 0) {
                        rate_record record = curr_last_rate();
                        hideform("supplier");
                        curr_rate_screen(&record, 0);
                        // The page was hidden for the rate screen and has to be filled and opened
                        // again before the next key is awaited.
                        poreq_supplier_show("supplier", header, ext);
                        continue;
                    }
                    if (k == 1 || k == 9) break;
                }
                closform("supplier");
                poreq_header_show(form, header, ext, context);
                break;
            }
            case 9: {
                char company[COMPANY_ROW] = {};
                char code[16];
                // trim is given a local copy, so the header stays as it was. The result is
                // compared as a std::string, because comparing two char pointers would compare
                // addresses.
                std::snprintf(code, sizeof code, "%s", text(header.pl_company).c_str());
                // The own company buys for itself, as in requisition and
                // purchase order entry.
                if (std::string(trim(code)) == _wdname || (ReadComp(code, company) == 0 && co_is_po_company(company)))
                    return 9;
                // F9 does not leave while the company is neither the own one nor readable as a
                // purchasing company. The clerk stays on the header and can still leave with F1.
                // co_is_po_company is reached only after ReadComp has returned 0 and filled the
                // row.
                fpopmsg("company_invalid", text(header.pl_company));
                break;
            }
            case 14:
                // Linked invoices are looked up by order number, so a requisition that has not
                // become an order gets a message instead.
                if (text(header.purchase_order).empty()) fpopmsg("no_order_number");
                else linked_invoice_enquiry(text(header.purchase_order).c_str());
                break;
            default: return key;
        }
    }
}
