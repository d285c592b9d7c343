// The legal-paper steps of a sales document's header: the customer's tax
// operations, the delivery state and flags, the lines' tax totals.
#include "sales/order_entry/order_legal_paper.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "common/orders/legal_paper_screens/legal_paper_totals.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "common/orders/legal_paper_screens/legal_paper_details.h"
#include "platform/base/messages.h"
#include "platform/screen/screen.h"
#include "records/screen_helpers/screen_forms.h"
#include "sales/order_entry/order_entry_internal.h"
#include "tables/sales_legal_paper.h"

namespace {

// Fills and checks the legal-paper header row the caller holds, using tax operation, customer and
// state rows read by padded key. The check runs in a fixed order, state, flags, then customer, and
// copies the state's codes and rates only once all three pass. Those copied types and rates, with
// one flag, are what the tax-key comparison reads, so it reflects the header as last filled. The
// totals step is separate and replaces the tax sums from the lines on file.
bool blank(const char* field, int width) { return *opord_text(field, width) == '\0'; }

// A tax operation row by its code; false when the code is blank or not
// on file.
bool tax_operation(const char* code, cetaxop_row& row) {
    // Cleared before the blank test, so a blank code leaves an empty row and not what the caller
    // had there.
    row = cetaxop_row{};
    char key[8];
    std::snprintf(key, sizeof key, "%s", opord_text(code, 3));
    return key[0] && lp_record_read(LP_READ_EQUAL, 0, key, 0, &row, LP_TAX_OP) != 0;
}

}  // namespace

// The header is written only after both operations are found; on false its customer codes stay as
// they were.
bool opord_legal_customer_taxes(const char* customer_code, opheadl_row& l) {
    // A customer without a legal-paper row has no codes, and its documents
    // cannot be taxed.
    slcustl_row customer{};
    char key[16];
    // Keys are padded to the full column width: "C12" becomes "C12" and five spaces, and a null
    // code becomes eight spaces.
    std::snprintf(key, sizeof key, "%-8.8s", customer_code ? customer_code : "");
    lp_record_read(LP_READ_EQUAL, 0, key, 0, &customer, LP_CUSTOMER);
    cetaxop_row ipi{}, icms{};
    if (!tax_operation(customer.ipi_op, ipi) || !tax_operation(customer.icms_op, icms)) {
        // Copied because opord_text reuses its buffer, and the pop-up needs both codes at once.
        const std::string ipi_code = opord_text(customer.ipi_op, 3);
        fpopmsg("cant_get_tax_op", ipi_code, opord_text(customer.icms_op, 3));
        return false;
    }
    std::snprintf(l.cust_ipi_op, sizeof l.cust_ipi_op, "%s", opord_text(customer.ipi_op, 3));
    std::snprintf(l.cust_ipi_type, sizeof l.cust_ipi_type, "%s", opord_text(ipi.ipi_tax, 1));
    std::snprintf(l.cust_icms_op, sizeof l.cust_icms_op, "%s", opord_text(customer.icms_op, 3));
    std::snprintf(l.cust_icms_type, sizeof l.cust_icms_type, "%s", opord_text(icms.icms_tax, 1));
    std::snprintf(l.icms_b_code, sizeof l.icms_b_code, "%s", opord_text(icms.icms_b_code, 1));
    return true;
}

void opord_legal_prompts(const char* form, opheadl_row& legal, bool new_document) {
    putfield(form, "del_state_msg", fmsg("del_state_msg"));
    putfield(form, "full_posting_msg", fmsg("full_posting_msg"));
    putfield(form, "icms_on_ipi_msg", fmsg("icms_on_ipi_msg"));
    putfield(form, "fixed_asset_sale_msg", fmsg("fa_sale_msg"));
    if (!new_document) return;
    char* flags[3] = {legal.icms_on_ipi, legal.full_posting, legal.fixed_asset_sale};
    const char* names[3] = {"icms_on_ipi", "full_posting", "fixed_asset_sale"};
    for (int i = 0; i < 3; ++i) {
        // A flag that already has a value is kept; only blank ones take an initial value.
        if (!blank(flags[i], 1)) continue;
        char init[8] = "";
        getinitval(names[i], init);
        // Size 2 is one character and the terminator, as the pointer no longer carries the array's
        // size. An initial value "Yes" is stored as "Y"; an empty one leaves the flag blank, which
        // the first check refuses.
        std::snprintf(flags[i], 2, "%.1s", init);
    }
}

int opord_legal_first_check(const char* customer_code, opheadl_row& l, const opord_legal_fields& f) {
    // The caller's text may live in the buffer the field texts below reuse.
    const std::string customer(customer_code ? customer_code : "");
    const std::string state_code = opord_text(l.del_state, 2);
    cestate_row state{};
    char key[16];
    std::snprintf(key, sizeof key, "%-2.2s", state_code.c_str());
    if (state_code.empty() || !lp_record_read(LP_READ_EQUAL, 0, key, 0, &state, LP_STATE)) {
        fpopmsg("state_not_found", state_code);
        return f.state ? f.state : 1;
    }
    // The order here decides which pop-up comes first when several flags are blank.
    const struct {
        const char* flag;
        const char* refusal;
        int field;
    } flags[] = {{l.icms_on_ipi, "icms_on_ipi_blank", f.icms_on_ipi},
                 {l.full_posting, "fully_post_blank", f.full_posting},
                 {l.fixed_asset_sale, "fa_sale_blank", f.fixed_asset}};
    for (const auto& c : flags)
        if (blank(c.flag, 1)) {
            fpopmsg(c.refusal);
            // Zero would mean success, so a field that is not offered falls back to the state's,
            // then to 1: with full_posting 0 and state 5 the result is 5.
            return c.field ? c.field : (f.state ? f.state : 1);
        }
    if (!opord_legal_customer_taxes(customer.c_str(), l)) return f.state ? f.state : 1;
    cetaxop_row state_ipi{}, state_icms{};
    // The result is not tested: a state with a blank operation code is accepted and its type comes
    // out blank, unlike the customer's.
    tax_operation(state.ipi_tax, state_ipi);
    tax_operation(state.icms_tax, state_icms);
    std::snprintf(l.state_ipi_op, sizeof l.state_ipi_op, "%s", opord_text(state.ipi_tax, 3));
    std::snprintf(l.state_ipi_type, sizeof l.state_ipi_type, "%s", opord_text(state_ipi.ipi_tax, 1));
    std::snprintf(l.state_icms_op, sizeof l.state_icms_op, "%s", opord_text(state.icms_tax, 3));
    std::snprintf(l.state_icms_type, sizeof l.state_icms_type, "%s", opord_text(state_icms.icms_tax, 1));
    std::snprintf(l.icms_account, sizeof l.icms_account, "%s", opord_text(state.icms_account, 16));
    std::snprintf(l.icms_disc_account, sizeof l.icms_disc_account, "%s", opord_text(state.icms_disc_account, 16));
    // Stored back in upper case, so a typed "y" selects the fixed-asset rate below just as "Y"
    // does.
    l.fixed_asset_sale[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(l.fixed_asset_sale[0])));
    l.icms_rate = l.fixed_asset_sale[0] == 'Y' ? state.fa_icms_rate : state.icms_rate;
    l.icms_disc_rate = state.icms_disc_rate;
    return 0;
}

void opord_legal_state_browse(opheadl_row& legal) {
    // The browse works on this copy, so leaving it without a choice keeps the header's state.
    char code[3];
    std::snprintf(code, sizeof code, "%s", opord_text(legal.del_state, 2));
    if (lp_state_browse(-1, code)) std::snprintf(legal.del_state, sizeof legal.del_state, "%s", code);
}

bool opord_legal_tax_keys_changed(const opheadl_row& l, lp_change_memo& memo) {
    // Asking also updates memo, so the caller must act on the answer at once; it cannot be asked
    // for again.
    return lp_tax_key_changed(l.state_ipi_type, l.cust_ipi_type, l.state_icms_type, l.cust_icms_type, l.icms_on_ipi,
                              l.icms_rate, l.icms_disc_rate, &memo) != 0;
}

void opord_legal_totals_of(const char* number, int line_handle, int currency_dp, opheadl_row& legal) {
    lp_totals totals{};
    lp_total_flags flags{};
    flags.icms_value = flags.icms_discount = flags.icms_base = flags.vat = 1;
    char freight[21] = "";
    char insurance[21] = "";
    // The freight and insurance texts are only passed to the call; nothing here reads them
    // afterwards.
    lp_order_tax_totals(&totals, &flags, number, line_handle, freight, insurance, currency_dp);
    legal.icms_tax_tot = totals.icms_value;
    legal.icms_disc_tot = totals.icms_discount;
    legal.icms_base_val = totals.icms_base;
    // The IPI total comes back in the member named vat.
    legal.ipi_tax_tot = totals.vat;
}
