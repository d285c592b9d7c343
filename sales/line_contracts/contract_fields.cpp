// The contract fields of the line details form and the services line entry
// registers for them: the fields declared for the line's contracted flag,
// the checks of the line checks, and the main-component list kept as the
// line is accepted.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/contracts/billing/browses.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_stock/line_work.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/popups.h"
#include "records/catalogue/sequence_keys.h"
#include "sales/line_checks/line_checks.h"
#include "sales/line_contracts/line_contracts.h"
#include "sales/line_contracts/contract_services.h"

namespace {

// Puts the contract part of the details form on the screen and links it to the checks, browses and
// number series that fill it. opdet_contract_fields_declare comes first: it settles the state
// shared through opdet_contract_current() and leaves the numbers of the entry fields in declared.
// The check service reads those numbers to place the cursor after a refusal, the browse service to
// tell which field the clerk is on. The values themselves live in work.line_x, so a service that
// changes them puts them on the screen again.
constexpr const char* FORM = "details";

// Field numbers of the latest declaration; 0 means that the field was not declared for entry.
opdet_contract_field_numbers declared;

std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }
template <size_t N>
std::string text_of(const char (&field)[N]) {
    return text_of(field, N);
}
// An unset flag reads as blank, so callers test one value for both.
char flag_of(const opdet_x& x) { return x.contracted[0] ? x.contracted[0] : ' '; }

// The counter goes up before the field is declared, so the returned number is the field's own:
// with counter at 5 the field becomes 6, and the next one 7.
int declare(int& counter, const char* name, char* value, size_t width, const char* format) {
    usefield(++counter, name, 0, field_ref(value, width), format);
    return counter;
}

}  // namespace

// A label that does not apply is put as empty text, which wipes what an earlier flag left there.
// An S line gets contract, coverage group and system, but no main component; with the entry switch
// on all six show.
void opdet_contract_labels(const line_entry_work& work) {
    const opdet_contract_state& st = opdet_contract_current();
    const char flag = flag_of(work.line_x);
    const bool any = flag == 'E' || flag == 'C' || flag == 'S' || st.entry_switch;
    const bool system = flag == 'E' || flag == 'S' || st.entry_switch;
    const bool main = flag == 'E' || st.entry_switch;
    const bool model = flag == 'C' || st.entry_switch;
    putfield(FORM, "contract_number_:", any ? fmsg("oe_contract_number_:") : "");
    putfield(FORM, "coverage_group_:", any ? fmsg("oe_coverage_group_:") : "");
    putfield(FORM, "temp_system_number_:", system ? fmsg("oe_system_number_:") : "");
    putfield(FORM, "main_component_:", main ? fmsg("oe_main_component_:") : "");
    putfield(FORM, "model_number_:", model ? fmsg("oe_model_number_:") : "");
    putfield(FORM, "serial_number_:", model ? fmsg("oe_serial_number_:") : "");
}

void opdet_contract_fields_declare(order_entry_context& context, line_entry_work& work, int& counter) {
    opdet_contract_state& st = opdet_contract_current();
    opdet_x& x = work.line_x;
    // A line that has not had its defaults takes them from its product.
    if (x.contracted[0] == '\0') {
        // The stock key is the warehouse padded to 2 and the product padded to 20, 22 characters
        // in all: warehouse "1" and product "AB12" give "1 AB12" and then blanks.
        char key[24];
        std::snprintf(key, sizeof key, "%-2.2s%-20.20s", text_of(work.line.warehouse).c_str(),
                      text_of(work.line.product).c_str());
        opdet_contract_defaults(work, key, context.mode);
    } else if (work.read_row == -1) {
        // A line that already has its flag restarts the shared state from that flag when read_row
        // is -1; with any other read_row the state stays as it stands.
        st.previous_flag = flag_of(x);
        st.entry_switch = false;
    }
    // Remembered before the customer's only contract is filled in further down, so that
    // opdet_contract_number_check sees such a contract as a changed one.
    st.opened_contract = text_of(x.contract_number);
    // Cleared first, so that no number of an earlier line survives for a field this line does not
    // declare.
    declared = opdet_contract_field_numbers{};
    const bool direct = (context.mode & OPMODE_DIRECT) != 0;
    const std::string customer = context.header ? text_of(context.header->customer) : "";
    char only[16] = {};
    const int contracts = opdet_user_contract_count(customer.c_str(), only);
    char count[16];
    std::snprintf(count, sizeof count, "(%d)", contracts);
    putfield(FORM, "no_of_contracts", count);
    putfield(FORM, "contract_details", fmsg("contract_details"));
    putfield(FORM, "contracted_:", fmsg("oe_contracted_:"));
    const char flag = flag_of(x);
    // E and C lines can be amended, so the switch goes on for them. An N or S line keeps the
    // switch as it was; with it off the flag is shown but not entered.
    if ((flag == 'E' || flag == 'C') && !direct) st.entry_switch = true;
    if (st.entry_switch) declared.contracted = declare(counter, "contracted", x.contracted, sizeof x.contracted, "U1");
    else putfield(FORM, "contracted", std::string(1, flag));
    opdet_contract_labels(work);
    const bool any = flag == 'E' || flag == 'C' || flag == 'S' || st.entry_switch;
    if (any) {
        // A contract already on the line is left alone, and a customer with several contracts gets
        // no proposal.
        if (!direct && text_of(x.contract_number).empty() && contracts == 1)
            std::snprintf(x.contract_number, sizeof x.contract_number, "%s", only);
        // In invoice mode the contract is only displayed and its number in declared stays 0.
        if (!(context.mode & OPMODE_INVOICE))
            declared.contract_number =
                declare(counter, "contract_number", x.contract_number, sizeof x.contract_number, "S15");
        else putfield(FORM, "contract_number", text_of(x.contract_number));
        putfield(FORM, "coverage_group", text_of(x.coverage_group));
    }
    if ((flag == 'E' || flag == 'S' || st.entry_switch) && flag != 'C') {
        if (!direct) {
            declared.temp_system = declare(counter, "temp_system_number", x.temp_system_number,
                                           sizeof x.temp_system_number, "S10");
            declared.main_component =
                declare(counter, "main_component", x.main_component, sizeof x.main_component, "Y1");
        } else {
            putfield(FORM, "temp_system_number", text_of(x.temp_system_number));
            putfield(FORM, "main_component", text_of(x.main_component));
        }
    }
    // Model and serial number are never entry fields here; they reach the line through
    // opdet_coverage_browse.
    if (flag == 'C') {
        putfield(FORM, "model_number", text_of(x.model_number));
        putfield(FORM, "serial_number", text_of(x.serial_number));
    }
}

int opdet_contract_check_service(order_entry_context& context, line_entry_work& work,
                                 const opdet_contract_fields* fields) {
    // A copy, because the zeros are replaced by the fallback below. In declared itself they must
    // stay 0, or opdet_contract_browse_service could take another field for the temporary system.
    opdet_contract_field_numbers numbers = declared;
    const int fallback = fields ? fields->contract : 1;
    for (int* n : {&numbers.contracted, &numbers.contract_number, &numbers.temp_system, &numbers.main_component})
        if (*n == 0) *n = fallback;
    if (opdet_contract_check(context, work, numbers, fallback)) {
        // The checks can clear or fill these four even when they accept the line, so they are
        // shown again.
        putfield(FORM, "contract_number", text_of(work.line_x.contract_number));
        putfield(FORM, "coverage_group", text_of(work.line_x.coverage_group));
        putfield(FORM, "model_number", text_of(work.line_x.model_number));
        putfield(FORM, "serial_number", text_of(work.line_x.serial_number));
        return 0;
    }
    return numbers.result > 0 ? numbers.result : fallback;
}

// opdet_main_component_list_put replaces the line's entry, so calling it at acceptance and again
// through opdet_main_components_service still leaves one entry at most.
void opdet_contract_accepted_service(order_entry_context&, line_entry_work& work) {
    opdet_main_component_list_put(work.line.line_key, work.line_x);
}

int opdet_main_components_service(order_entry_context&, line_entry_work& work) {
    opdet_main_component_list_put(work.line.line_key, work.line_x);
    return 0;
}

namespace {

std::string customer_of(const order_entry_context& context) {
    return context.header ? text_of(context.header->customer) : "";
}

void show_contract_fields(const opdet_x& x) {
    putfield(FORM, "contract_number", text_of(x.contract_number));
    putfield(FORM, "coverage_group", text_of(x.coverage_group));
    putfield(FORM, "temp_system_number", text_of(x.temp_system_number));
    putfield(FORM, "model_number", text_of(x.model_number));
    putfield(FORM, "serial_number", text_of(x.serial_number));
}

}  // namespace

void opdet_contract_browse_service(order_entry_context& context, line_entry_work& work, int field) {
    opdet_x& x = work.line_x;
    const std::string customer = customer_of(context);
    // An undeclared temporary system has number 0; the first test keeps a field of 0 from matching
    // it.
    if (field != 0 && field == declared.temp_system) {
        if (flag_of(x) != 'S') {
            fpopmsg("cannot_browse_system");
            return;
        }
        char system[11] = {};
        std::snprintf(system, sizeof system, "%s", text_of(x.temp_system_number).c_str());
        // Choice 2 browses the systems and choice 3 searches them with the customer; after any
        // other answer the line keeps its system number.
        const int choice = pcselbrw({"browse_by_system", "browse_by_serial_no"});
        bool taken = false;
        if (choice == 2) taken = RBSystemBrowse(system, 0);
        else if (choice == 3) taken = RBSystemSearchBrowse(system, nullptr, customer.c_str(), 0);
        if (taken) {
            std::memset(x.temp_system_number, 0, sizeof x.temp_system_number);
            std::snprintf(x.temp_system_number, sizeof x.temp_system_number, "%s", std::string(rtrim(system)).c_str());
        }
    } else {
        opdet_coverage_choose(work, customer.c_str());
    }
    show_contract_fields(x);
}

void opdet_contract_next_number_service(order_entry_context&, line_entry_work& work) {
    opdet_x& x = work.line_x;
    char next[16] = {};
    // The number is drawn in a transaction of its own, as numbers are, so
    // that the series is not held while the clerk goes on with the line (a
    // line he abandons leaves its number unused). The series' own pop-up
    // says why when there is no next number.
    dbi_discrete_beginx();
    const int drawn = seqkey_next_fmt("RBLASTCONT", "RBFORMCONT", next, 15);
    {
        const errcode_kept kept;
        dbi_discrete_commitx();
    }
    // The transaction has ended by now whether or not a number was drawn; without one the line
    // keeps its contract.
    if (!drawn) return;
    std::memset(x.contract_number, 0, sizeof x.contract_number);
    // opened_contract is not updated, so the next opdet_contract_number_check of an E or C line
    // treats this as a changed contract, or opens contract entry when no contract has the number
    // yet.
    std::snprintf(x.contract_number, sizeof x.contract_number, "%s", std::string(rtrim(next)).c_str());
    show_contract_fields(x);
}
