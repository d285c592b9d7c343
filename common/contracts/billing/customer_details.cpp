/*
 * Fills customer fields on a screen form from the customer file and holds the form open until F9.
 * The two pop-up functions open a form, call RBShowCustomer once for each party with a different
 * field prefix, wait, and close the form again. They share the global gotkey, which is set to F8
 * at the end, so the calling screen does not take the closing F9 for its own.
 */
#include "common/contracts/billing/customer_details.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/contracts/billing/maint_locks.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/keys.h"
#include "records/access/record_access.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/narrative_codes.h"

namespace {

constexpr int FILE_SLCUST = 18;
constexpr int KEY_F8 = 8;

// Where the customer row keeps what the pop-up shows.
struct customer_field {
    const char* suffix;
    int offset;
    int width;
};
constexpr customer_field kFields[] = {
    {"_telephone", 190, 32}, {"_fax", 803, 30},    {"_currency", 234, 3},
    {"_reg_no", 691, 16},    {"_exempt", 708, 16}, {"_vat_ind", 226, 1},
};
constexpr int ADDRESS[] = {54, 88, 122, 156};
constexpr int POSTCODE = 769;

std::string code_of(const char* code) { return std::string(rtrim(code ? code : "")); }

// A narrative code cut to the width of its type's code format.
std::string narrative(const char* type, std::string_view code) {
    const char* format = narr_code_fmt(type);
    const int width = std::atoi(format + (format[0] == '-' ? 2 : 1));
    return std::string(rtrim(code.substr(0, width > 0 ? static_cast<size_t>(width) : code.size())));
}

void wait_for_f9() {
    flushscr();
    fkeys(fnkey_prompt({"f9_confirm"}));
    allowkey({KEY_F9, 0});
    do {
        getkey();
    } while (gotkey != KEY_F9);
    gotkey = KEY_F8;
}

}  // namespace

int RBShowCustomer(const char* form, const char* prefix, const char* customer) {
    const std::string p(prefix ? prefix : ""), code = code_of(customer), f(form ? form : "");
    std::vector<char> row(static_cast<size_t>(FileRecLen(FILE_SLCUST)) + 1, '\0');
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%s", code.c_str());
    const bool found = !code.empty() && FileRead(FILE_SLCUST, 1, 'D', 1, key, 0, row.data(), 0);
    // A failed read may leave bytes in the buffer; clearing it makes every field below come out
    // blank.
    if (!found) std::fill(row.begin(), row.end(), '\0');
    auto text = [&](int offset, int width) { return std::string(rtrim(field_text(row.data() + offset, width))); };
    putfield(f, p, code);
    std::string name = text(20, 32);
    if (!found && !code.empty()) {
        char missing[40];
        // Padded and cut to 32 characters, the width of the name column it replaces.
        std::snprintf(missing, sizeof missing, "%-32.32s", fmsg("customer_missing", code).c_str());
        name = missing;
    }
    putfield(f, p + "_name", name);
    // A short address on the contract header forms: its first line and the post code.
    const bool short_address = f == "enter_contract_head2" || f == "contract_detail";
    for (int line = 0; line < 4; ++line)
        if (line == 0 || !short_address) putarray(f, p + "_address", line + 1, text(ADDRESS[line], 32));
    putarray(f, p + "_address", 5, text(POSTCODE, 20));
    for (const customer_field& c : kFields) putfield(f, p + c.suffix, text(c.offset, c.width));
    putfield(f, p + "_language", found ? narrative("001", field_text(row.data() + 658, 10)) : "");
    putfield(f, p + "_vat_type", found ? narrative("006", field_text(row.data() + 647, 10)) : "");
    return found ? 1 : 0;
}

void RBCustomerDetails(const char* form, const char* customer, const char* bill_to, const char* contract, int kind) {
    const bool own_form = code_of(form).empty();
    // Only the pop-up's own form belongs to another application, so the switch and restapp at the
    // end must both hang on this flag.
    if (own_form) {
        saveapp();
        setapp("rb", "system", 10);
    }
    const std::string f = own_form ? "customer_details" : std::string(form);
    openform(f);
    if (!code_of(contract).empty()) putfield(f, "contract_number", code_of(contract));
    int found = 0;
    if (!code_of(customer).empty()) found = RBShowCustomer(f.c_str(), "customer", customer);
    // The bill-to is shown when a code was given or the customer was found; with neither there is
    // nothing to derive it from.
    if (!code_of(bill_to).empty() || found)
        RBShowCustomer(f.c_str(), "bill_to", RBEffectiveContractBillTo(contract, customer, bill_to, kind));
    wait_for_f9();
    closform(f);
    if (own_form) restapp();
}

// Unlike RBCustomerDetails, this has no form of its own to fall back on and stays in the current
// application.
void RBOwnerDetails(const char* form, const char* owner, const char* customer, const char* system) {
    const std::string f(form ? form : "");
    openform(f);
    if (!code_of(system).empty()) putfield(f, "system_number", code_of(system));
    if (!code_of(owner).empty()) RBShowCustomer(f.c_str(), "owner", owner);
    if (!code_of(customer).empty()) RBShowCustomer(f.c_str(), "customer", customer);
    wait_for_f9();
    closform(f);
}
