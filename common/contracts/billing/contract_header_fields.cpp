/*
 * Ties the bytes of a contract header row, and the edit texts beside it, to the fields of a screen
 * form. The key-field function only displays copies of values; the full function can run it first
 * and then binds the editable fields through a binder, which numbers them in the order of its
 * calls. The form works directly on the row and the texts, so both must outlive its use of them.
 * The arguments decide which fields get a number, so one field can have different numbers in two
 * calls.
 */
#include "common/contracts/billing/contract_header_fields.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "common/contracts/billing/customer_details.h"
#include "common/contracts/billing/validators.h"
#include "platform/base/dates.h"
#include "platform/base/form_fields.h"
#include "platform/base/strings.h"
#include "platform/screen/forms.h"

namespace {

// Trailing blanks are dropped, so a blank field compares as empty; the customer test below relies
// on this.
std::string text_at(const char* row, int offset, int width) {
    return std::string(rtrim(field_text(row + offset, static_cast<size_t>(width))));
}
// The bytes are copied because an offset such as 106 is not a multiple of 4.
long day_at(const char* row, int offset) {
    std::int32_t day = 0;
    std::memcpy(&day, row + offset, sizeof day);
    return day;
}

// Binds the fields one after another as numbers 1, 2, ...
class binder {
public:
    // The byte count is one more than the format's width, leaving room for a terminator: 9 bytes
    // for "S8".
    void text(const char* name, char* row, int offset, int bytes, const char* format) {
        usefield(++count_, name, 0, field_ref(row + offset, static_cast<size_t>(bytes)), format);
    }
    // The edit texts take the form's own format: the number is checked by
    // the header's validation at its decimals, and the width is the form's.
    void edit(const char* name, char* buffer, size_t bytes, const char* format) {
        usefield(++count_, name, 0, field_ref(buffer, bytes), format);
    }
    // Dates are 4-byte day numbers inside the row; the runtime reads and
    // writes them unaligned.
    void date(const char* name, char* row, int offset) {
        usefield(++count_, name, 0, field_ref(reinterpret_cast<int*>(row + offset)), "D8");
    }
    int count() const { return count_; }

private:
    int count_ = 0;
};

}  // namespace

int RBContractHeaderKeyFields(const char* form, const char* row) {
    const std::string f = form ? form : "";
    useform(f);
    putfield(f, "contract_number", text_at(row, 0, 15));
    putfield(f, "customer", text_at(row, 88, 8));
    putfield(f, "currency", text_at(row, 404, 3));
    putfield(f, "contract_status", text_at(row, 285, 1));
    putfield(f, "status_reason", text_at(row, 287, 10));
    putfield(f, "renewal_status", text_at(row, 431, 1));
    RBShowCustomer(f.c_str(), "customer", text_at(row, 88, 8).c_str());
    // The bill-to lookup alone gives the return value; the result of the customer lookup above is
    // dropped.
    const int found = RBShowCustomer(f.c_str(), "bill_to", text_at(row, 97, 8).c_str());
    flushscr();
    return found;
}

int RBContractHeaderFields(const char* form, int new_contract, char* row, rb_contract_texts* texts,
                           const char* stored_status, int charges_raised, int keys_first) {
    if (form && *form) useform(form);
    const std::string f = form ? form : "";
    if (keys_first) RBContractHeaderKeyFields(f.c_str(), row);
    binder b;
    // Once charges are raised the date is displayed without being bound, so it takes no number and
    // cannot be typed over. A day of 0 or less shows as blank.
    if (charges_raised && !keys_first) {
        const long day = day_at(row, 106);
        putfield(f, "effective_from", day > 0 ? datconv(day) : std::string());
    } else {
        b.date("effective_from", row, 106);
    }
    // The customer of an existing contract is only displayed, unless it is blank and still has to
    // be entered. With the date bound, description is then number 2 instead of 3.
    if (!new_contract && !keys_first && !text_at(row, 88, 8).empty())
        putfield(f, "customer", text_at(row, 88, 8));
    else
        b.text("customer", row, 88, 9, "S8");
    b.text("description", row, 47, 41, "S40");
    b.text("customer_ref", row, 16, 31, "S30");
    b.text("default_bill_to", row, 97, 9, "S8");
    b.date("effective_to", row, 110);
    b.edit("maximum_usage", texts->maximum_usage, sizeof texts->maximum_usage, "");
    b.text("maximum_usage_type", row, 122, 11, "S10");
    b.text("maximum_usage_ind", row, 133, 2, "U1");
    b.text("contract_type", row, 150, 2, "U1");
    b.text("contact_name", row, 152, 33, "S32");
    b.text("contact_tel", row, 185, 33, "S32");
    b.text("contact_fax", row, 218, 33, "S32");
    b.date("cancellation_date", row, 251);
    b.date("last_renewal_date", row, 255);
    b.text("renewal_method", row, 259, 2, "U1");
    b.edit("renewal_term", texts->renewal_term, sizeof texts->renewal_term, "");
    b.edit("renewal_term_mess", texts->renewal_term_mess, sizeof texts->renewal_term_mess, "");
    b.edit("renewal_notice", texts->renewal_notice, sizeof texts->renewal_notice, "");
    b.edit("renewal_notice_mess", texts->renewal_notice_mess, sizeof texts->renewal_notice_mess, "");
    // A contract stored as terminated gets no input for status and reason, and the fields after
    // them move down two numbers. A null status counts as blank.
    if (std::string(rtrim(stored_status ? stored_status : "")) != "T") {
        b.text("contract_status", row, 285, 2, "U1");
        b.text("status_reason", row, 287, 11, "S10");
    }
    b.date("signature_date", row, 298);
    b.text("estimates_allowed", row, 302, 2, "Y1");
    b.text("department", row, 304, 11, "S10");
    b.text("analysis_code1", row, 315, 11, "S10");
    b.text("analysis_code2", row, 326, 11, "S10");
    b.text("analysis_code3", row, 337, 11, "S10");
    b.edit("discount_percent", texts->discount_percent, sizeof texts->discount_percent, "");
    b.text("territory", row, 358, 11, "S10");
    b.text("district", row, 369, 11, "S10");
    b.text("administrator", row, 380, 11, "S10");
    b.text("price_up_allowed", row, 391, 2, "Y1");
    b.text("gl_rule_code", row, 393, 11, "S10");
    // The currency can be entered only while the contract is new.
    if (new_contract) b.text("currency", row, 404, 4, "S3");
    b.text("purchase_order", row, 135, 11, "S10");
    b.date("po_date", row, 146);
    b.edit("effective_term", texts->effective_term, sizeof texts->effective_term, "");
    b.edit("effective_unit_mess", texts->effective_unit_mess, sizeof texts->effective_unit_mess, "");
    b.text("letter_code", row, 420, 11, "S10");
    flushscr();
    // The count is also the highest field number: 40 for a new contract without raised charges, 38
    // for an existing one whose customer is only displayed.
    return b.count();
}
