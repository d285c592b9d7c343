// The order selection of the invoice run: the test of one header against
// the run's selection, and the scan that fills the run's print list.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/postings/fixed_assets/fixed_assets.h"
#include "common/orders/shipping/ship_totals.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "sales/document_print/print_list.h"
#include "sales/invoice_run/invoice_selection.h"
#include "tables/sales_orders.h"

namespace {

// Within the bounds, both included; the bounds are texts of their width.
bool in_range(std::string_view value, const char* from, size_t from_width, const char* to, size_t to_width) {
    const std::string v(rtrim(value));
    // The lower bound is trimmed like the value, so an empty one admits everything. The upper
    // bound is compared as it stands: left blank it would not be open, so invsel_fill_high has to
    // run on the record first.
    return _scomp(v, rtrim(field_text(from, from_width))) >= 0 && _scomp(v, field_text(to, to_width)) <= 0;
}

// Takes both widths from the array types, so the call cannot pass a width that differs from the
// field's.
template <size_t A, size_t B>
bool in_range(std::string_view value, const char (&from)[A], const char (&to)[B]) {
    return in_range(value, from, A, to, B);
}

// Leaves a bound that holds text alone. The terminator goes to field[chars], so chars must be less
// than width: order_to is 12 wide, gets ten high characters and ends at index 10.
void fill_high(char* field, size_t width, size_t chars) {
    if (!trim(field_text(field, width)).empty()) return;
    std::memset(field, HighChar(), chars);
    field[chars] = '\0';
}

}  // namespace

void invsel_fill_high(invoice_selection& s) {
    fill_high(s.customer_to, sizeof s.customer_to, 8);
    fill_high(s.order_to, sizeof s.order_to, 10);
    fill_high(s.territory_to, sizeof s.territory_to, 6);
    fill_high(s.class_to, sizeof s.class_to, 6);
    fill_high(s.region_to, sizeof s.region_to, 6);
    for (auto& to : s.tranco_to) fill_high(to, sizeof to, 10);
}

// Each test before the switch can only refuse; the answer -1 comes from the switch alone, so a
// back-to-back letter other than B, N or Y selects nothing.
int opinv_order_selected(const ophead_row& h, const invoice_selection& s, char company_letter, long despatch_day) {
    if (h.status[0] != '7' || h.hold[0] == 'H') return 0;
    if (!ship_note_allows_invoice(h.ship_note_flag)) return 0;
    // The company letter is held against the first character of the statement account, not of the
    // customer code.
    if (company_letter != ' ' && company_letter != '\0' && h.statement_account[0] != company_letter) return 0;
    if (!in_range(field_text(h.order_number), s.order_from, s.order_to)) return 0;
    if (!in_range(field_text(h.customer), s.customer_from, s.customer_to)) return 0;
    if (!in_range(field_text(h.territory), s.territory_from, s.territory_to)) return 0;
    if (!in_range(field_text(h.industry_class), s.class_from, s.class_to)) return 0;
    if (!in_range(field_text(h.grid_code), s.region_from, s.region_to)) return 0;
    const char* codes[3] = {h.tran_code1, h.tran_code2, h.tran_code3};
    for (int i = 0; i < 3; ++i)
        if (!in_range(field_text(codes[i], sizeof h.tran_code1), s.tranco_from[i], sizeof s.tranco_from[i],
                      s.tranco_to[i], sizeof s.tranco_to[i]))
            return 0;
    // An order despatched on the cutoff day itself still passes; with a cutoff of 0 the date is
    // not looked at.
    if (despatch_day > 0 && datchk(field_text(h.date_despatched)) > despatch_day) return 0;
    switch (s.back_to_back[0]) {
    case 'B': return -1;
    case 'N': return h.back_to_back[0] == 'N' ? -1 : 0;
    // 'Y' also takes the orders flagged 'C', while 'N' takes exactly those flagged 'N'.
    case 'Y': return h.back_to_back[0] == 'Y' || h.back_to_back[0] == 'C' ? -1 : 0;
    default: return 0;
    }
}

int invp_select_orders(int header_handle, const char* despatch_cutoff, char company_letter,
                       const invoice_selection& s, const char* run_option, int* invoices, int* credits) {
    const long despatch_day = despatch_cutoff ? datchk(despatch_cutoff) : 0;
    const bool credit_run = run_option != nullptr && run_option[0] == 'R';
    const char sequence = static_cast<char>(std::tolower(static_cast<unsigned char>(s.sequence[0])));
    // The filter stays on the caller's handle until dbi_clrfltr at the end, so the loop is left by
    // break and not by return.
    dbi_deffltr(header_handle, "status", DBI_EQ, "7");
    int added = 0;
    char key[64] = {};
    std::snprintf(key, sizeof key, "%.10s", s.order_from);
    ophead_row h{};
    int status = ARead(header_handle, DBI_EQUAL, key, 1, 0, &h, sizeof h);
    // When the first order number of the range does not exist, the scan starts at the next one:
    // from "0000120", with that order absent, it may begin at "0000121".
    if (status < 0) status = ARead(header_handle, DBI_NEXT, key, 1, 0, &h, sizeof h);
    const std::string to(rtrim(field_text(s.order_to)));
    // An order whose asset templates cannot all be carried out is left for
    // a later run (each failing template has shown why).
    const bool assets = using_da0476() && syskey_yes("FA_INSTAL", "00");
    fa_context fa;
    if (assets) fa_int_init(fa);
    for (; status >= 0; status = ARead(header_handle, DBI_NEXT, key, 1, 0, &h, sizeof h)) {
        const std::string order(rtrim(field_text(h.order_number)));
        // The headers arrive in order number sequence, so the first one past the upper bound ends
        // the scan.
        if (_scomp(order, to) > 0) break;
        if (credit_run != (order.rfind("CR", 0) == 0)) continue;
        if (!opinv_order_selected(h, s, company_letter, despatch_day)) continue;
        // Asked last because a failing template shows a message: an order that the selection
        // refuses anyway must not bring one up.
        if (assets && !fa_order_templates_check(h.order_number, fa)) continue;
        dsplst_add(order.c_str(), header_handle, sequence, DSPLST_ADD, invsel_sort_key(s, 0), invsel_sort_key(s, 1),
                   invsel_sort_key(s, 2));
        ++added;
        if (order.rfind("CN", 0) == 0) {
            // The counters are added to and not set here, so the caller zeroes them before the
            // call; either may be null.
            if (credits) ++*credits;
        } else if (invoices) {
            ++*invoices;
        }
    }
    dbi_clrfltr(header_handle);
    return added;
}
