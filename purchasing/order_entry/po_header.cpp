// The header screens of purchase order entry: the main header with its
// checks, the supplier's address lines, the extra header and the delivery
// address; and the write of the header with its re-read under lock.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currencies.h"
#include "common/ledgers/currencies/currency_rate.h"
#include "common/orders/price_browses/price_browses.h"
#include "common/orders/prices/price_entry.h"
#include "common/purchasing/contracts/contract_orders.h"
#include "common/purchasing/purchase_enquiry/purchase_enquiry.h"
#include "common/orders/browses/common_browses.h"
#include "common/purchasing/transaction_defaults/transaction_defaults.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "common/orders/legal_paper_screens/legal_paper_details.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "purchasing/line_costs/line_costs.h"
#include "purchasing/order_entry/po_entry_internal.h"
#include "purchasing/order_locations/order_locations.h"
#include "purchasing/order_locations/side_records.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/company_paths.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/address_postcode.h"
#include "records/services/narrative_codes.h"
#include "records/services/using.h"

namespace {

// File numbers for the open and engine calls below: the header is written and read again under the
// first, the second serves the supplier browse, and the third the price list check of the extra
// header.
constexpr int POHEAD_FILE = 48;
constexpr int PLSUPP_FILE = 19;
constexpr int POLIST_FILE = 11;

// Places in the supplier's row (919 bytes) of what the order takes.
constexpr int SUPP_ALPHA = 10;
// The address lines stand 34 bytes apart and 33 characters are copied from each, so the second
// takes bytes 54 to 86. These places must match the supplier row's layout, since the row is read
// as plain bytes.
constexpr int SUPP_ADDRESS[5] = {20, 54, 88, 122, 156};
constexpr int SUPP_CURRENCY = 224;
constexpr int SUPP_APPROVAL = 232;
constexpr int SUPP_CODES[3] = {380, 392, 404};
constexpr int SUPP_VAT_CLASS = 477;
constexpr int SUPP_FAX = 538;
constexpr int SUPP_PRICE_LIST = 631;
constexpr int SUPP_DISCOUNT = 639;

// One set of hooks serves all the screens here and the save. Each hook is tested before it is
// called, so an unset one skips its step, except where a refusal is coded for it, as for the
// supplier's authority and the contract screen.
poord_switch_hooks switches;

// Trailing blanks are dropped, so a padded field compares equal to the same text without padding.
// The comparisons of old and new values below rely on it.
std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// The fields of the main header in their order, as bound for this run.
std::vector<const char*> main_fields(const poord_run& r) {
    // A field's place in this list plus one is its number on the screen. The supplier stays third
    // with or without MRP, which the plain returns of 1, 2 and 3 in main_checks need; pl_company
    // is field 6 without MRP and 8 with it, so it is looked up by name.
    std::vector<const char*> f = {"order_date", "required_date", "supplier_no", "order_alpha", "reference"};
    if (r.s.mrp_installed) {
        f.push_back("mrp_flag");
        f.push_back("mrp_firm_planned");
    }
    f.push_back("pl_company");
    return f;
}

// Numbers count from 1. A name that is not bound in this run gives 1, so the cursor then goes to
// the first field.
int field_number(const std::vector<const char*>& fields, const char* name) {
    for (size_t i = 0; i < fields.size(); ++i)
        if (std::strcmp(fields[i], name) == 0) return static_cast<int>(i) + 1;
    return 1;
}

// True when code is a purchase company of this one (the own company too).
bool company_ok(const char* code) {
    // A blank code or the own company passes without a read. Another code needs both a company
    // record and the purchase company test on that record.
    const std::string c(trim(code));
    if (c.empty() || c == _wdname) return true;
    char record[WORKDIR_ROW + 1] = {};
    return ReadComp(c.c_str(), record) == 0 && co_is_po_company(record);
}

// True when a line of the order has been received or invoiced: the
// supplier can no longer change.
bool lines_received(const poord_run& r) {
    char key[24];
    std::snprintf(key, sizeof key, "%-10.10s", r.o.header.order_no);
    podet_row line{};
    // This read has no row buffer and its result is not used: it only places the handle on the
    // order's key for the DBI_NEXT reads that follow.
    dbi_read(r.t.line, DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (dbi_read(r.t.line, DBI_NEXT, key, 1, 0, &line, sizeof line) >= 0) {
        // The walk goes on in key order past the order's last line, so the first row with another
        // number ends it.
        if (std::strncmp(line.order_no, key, 10) != 0) break;
        // One sign on one line is enough. The quantities are tested besides the status, so a line
        // with 4 of 10 received counts even when its status is not 'R'.
        if (line.status[0] == 'R' || line.qty_received != 0 || line.qty_invoiced != 0 || line.tran_recd_qty != 0 ||
            line.tran_inv_qty != 0)
            return true;
    }
    return false;
}

// The order's currency and rate from the supplier's currency. false after
// "rate_missing".
bool currency_from_supplier(poord_run& r, const char* supplier_row) {
    pohead_row& h = r.o.header;
    // Taken before poord_supplier_currency is given the header, so that the rate the order had is
    // still known if the currency changes.
    const double old_rate = h.exchange_rate;
    const std::string currency(rtrim(field_text(supplier_row + SUPP_CURRENCY, 3)));
    po_currency_result out;
    if (!poord_supplier_currency(h, currency.c_str(), r.o.amend, out)) return false;
    if (r.s.da0659) {
        // Conversions go through the order's rate record: the supplier's
        // currency takes today's rates; the base currency keeps none.
        if (!currency.empty() && !poord_rate_from_tables(r.o.x, h)) return false;
        if (currency.empty()) {
            // The record is zero but for its '*' operator and replaces the rates of an earlier
            // foreign supplier, which would otherwise stay with the order.
            rate_record none{};
            none.op[0] = '*';
            poord_rate_set(r.o.x, none);
        }
    }
    // Only the first change before a save keeps its old rate. If the rate goes from 1.5 to 1.2 and
    // then to 1.1, old_rate stays 1.5, the rate from which poord_header_save has to convert the
    // lines. The save clears the flag.
    if (out.changed && !r.o.currency_changed) {
        r.o.currency_changed = true;
        r.o.old_rate = old_rate;
    }
    poord_value_formats(r);
    return true;
}

// Fills the order from the supplier's row (address, fax, codes, VAT
// class, price list, discount code).
void fill_from_supplier(poord_run& r, char* supplier_row) {
    // For a new order this runs at each F9 on the main header that passes the supplier checks, so
    // a clerk who goes back and accepts again gets the supplier's address, codes and price list
    // anew over what was typed.
    pohead_row& h = r.o.header;
    // The postcode step is given the row before the address lines are copied, so that what it
    // changes in the row reaches the order.
    addr_postcode_fmt(supplier_row, "PO");
    char* lines[5] = {h.address_1, h.address_2, h.address_3, h.address_4, h.address_5};
    for (int i = 0; i < 5; ++i) field_set(lines[i], 34, field_text(supplier_row + SUPP_ADDRESS[i], 33));
    field_set(r.o.x.fax, field_text(supplier_row + SUPP_FAX, 30));
    // With this switch the three transaction codes are left to potranco_code, which gets the
    // header and the supplier's row; without it they are copied straight from the row.
    if (r.s.da0534) {
        potranco_code(&h, nullptr, supplier_row);
    } else {
        char* codes[3] = {h.tran_code_1, h.tran_code_2, h.tran_code_3};
        for (int i = 0; i < 3; ++i) field_set(codes[i], 11, field_text(supplier_row + SUPP_CODES[i], 10));
    }
    field_set(h.supp_vat_code, field_text(supplier_row + SUPP_VAT_CLASS, 10));
    field_set(h.price_list, field_text(supplier_row + SUPP_PRICE_LIST, 3));
    field_set(h.discount_code, field_text(supplier_row + SUPP_DISCOUNT, 5));
}

// POCHNGREQD: whether the lines take the header's new required date (all
// with GLOBAL, those of the old date with MATCH) when the clerk agrees:
// 'G' or 'M', or 0. They take it with the header's save.
char required_date_to_lines(const poord_run& r) {
    // A mode other than the two named asks nothing and leaves the lines alone. The letter returned
    // waits in lines_date until poord_header_save passes it on with the old date.
    const std::string mode = r.s.change_reqd;
    if (mode != "GLOBAL" && mode != "MATCH") return 0;
    if (poplist_keys({fmsg(mode == "GLOBAL" ? "pochngreqd_global" : "pochngreqd_match"), fmsg("f1_ignore")},
                     {1, 9}) != 9)
        return 0;
    return mode == "GLOBAL" ? 'G' : 'M';
}

// The checks of F9 on the main header. 0 when they passed, else the field
// number to go back to; -1 when the order must be left (its company or
// supplier no longer fits).
int main_checks(poord_run& r, const std::vector<const char*>& fields, const std::string& old_supplier,
                const std::string& old_company, const std::string& old_alpha, const std::string& old_required) {
    // The checks run in the order MRP flags, company, supplier, dates, and the first failure ends
    // them. Supplier data is copied into the order before the dates are checked, so a return for a
    // bad date leaves the new supplier's address and currency in place.
    pohead_row& h = r.o.header;
    // The MRP fields are bound only when MRP is installed, so without it their content is not
    // looked at. The cast to unsigned char is needed because toupper is undefined for negative
    // char values.
    if (r.s.mrp_installed) {
        h.mrp_flag[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(h.mrp_flag[0])));
        if (h.mrp_flag[0] != 'Y' && h.mrp_flag[0] != 'N') {
            fpopmsg("invalid_mrp_flag");
            return field_number(fields, "mrp_flag");
        }
        if (h.mrp_firm_planned[0] != 'Y' && h.mrp_firm_planned[0] != 'N') {
            fpopmsg("firm_planned_invalid");
            return field_number(fields, "mrp_firm_planned");
        }
    }
    const std::string supplier = text_of(h.supplier_no, 8);
    const std::string company = text_of(h.pl_company, 8);
    // One byte more than the row, all zero, so that text read from the end of a full row still
    // meets a terminator.
    std::vector<char> row(SUPPLIER_ROW + 1, '\0');
    // An amended order with the supplier and company it had when this pass began is only checked
    // against them. Nothing is copied from the supplier's row, so an address or rate agreed for
    // this order stays. A failure gives -1, which makes the caller leave the order.
    if (r.o.amend && supplier == old_supplier && company == old_company) {
        if (!company_ok(company.c_str())) {
            fpopmsg("invalid_company", company);
            return -1;
        }
        if (!supplier_for_company(company.c_str(), supplier.c_str(), row.data())) {
            fpopmsg("no_supp", supplier);
            return -1;
        }
    } else {
        if (!company_ok(company.c_str())) {
            fpopmsg("invalid_company", company);
            return field_number(fields, "pl_company");
        }
        // A committed order may change company only if the hook does not refuse. No pop-up is
        // shown from here. The move itself comes later, through commitment_company_move in the
        // header's save.
        if (r.s.da0269 && r.s.commit_mode != 0 && h.committed[0] == 'Y' && r.o.amend && company != old_company &&
            switches.commitment_company_change_refused &&
            switches.commitment_company_change_refused(h, company.c_str()))
            return field_number(fields, "pl_company");
        if (supplier.empty()) {
            fpopmsg("supplier_blank");
            return 3;
        }
        if (!supplier_for_company(company.c_str(), supplier.c_str(), row.data())) {
            fpopmsg("no_supp", supplier);
            return 3;
        }
        // This test must come before the next one, which calls the hook without looking whether it
        // is set.
        if (r.s.da0555 && !switches.supplier_authorised) {
            // The user's authority cannot be checked: no supplier passes unchecked.
            fpopmsg("supp_auth_not_available", supplier);
            return 3;
        }
        if (r.s.da0555 && !switches.supplier_authorised(user_id8(), supplier.c_str())) {
            fpopmsg("supp_not_auth", supplier);
            return 3;
        }
        if (r.s.da0383 && (row[SUPP_APPROVAL] == 'Y' || row[SUPP_APPROVAL] == 'Z')) {
            fpopmsg("no_pop_allowed", supplier);
            return 3;
        }
        // Filling waits until the supplier has passed the tests above, so a refused supplier
        // leaves the order's address, codes and price list as they were.
        fill_from_supplier(r, row.data());
        if (!currency_from_supplier(r, row.data())) return 3;
        // The supplier's alpha is taken only when the supplier changed and the clerk left the
        // alpha alone. If it was "SMITH" and the clerk typed "DEPOT" along with the new supplier,
        // "DEPOT" stays.
        if (supplier != old_supplier && text_of(h.order_alpha, 8) == old_alpha)
            field_set(h.order_alpha, field_text(row.data() + SUPP_ALPHA, 8));
    }
    if (datchk(text_of(h.order_date, 8)) <= 0) {
        fpopmsg("invalid_date", text_of(h.order_date, 8));
        return 1;
    }
    if (datchk(text_of(h.required_date, 8)) <= 0) {
        fpopmsg("invalid_date", text_of(h.required_date, 8));
        return 2;
    }
    // The date is compared with the one in o.before, not with the one shown when this pass began.
    // The result is set anew at each accepted pass, so putting the old date back also withdraws an
    // earlier agreement to change the lines.
    r.o.lines_date = r.o.amend && text_of(h.required_date, 10) != old_required ? required_date_to_lines(r) : 0;
    return 0;
}

// The supplier browse of F2: code and alpha of the chosen supplier.
void supplier_browse(poord_run& r) {
    pohead_row& h = r.o.header;
    char code[16];
    std::snprintf(code, sizeof code, "%s", text_of(h.supplier_no, 8).c_str());
    std::vector<char> row(SUPPLIER_ROW + 1, '\0');
    const int handle = FileOpen(PLSUPP_FILE, 1);
    if (handle < 0) return;
    char* lines[5] = {h.address_1, h.address_2, h.address_3, h.address_4, h.address_5};
    for (char* l : lines) field_set(l, 34, "");
    // Only an answer above zero means a supplier was chosen; otherwise the code and alpha in the
    // header stay as they were.
    if (browse_generic(handle, code, fmsg("suppliers").c_str(), 0, 0, text_of(h.pl_company, 8).c_str(), 0, 0,
                       row.data()) > 0) {
        field_set(h.supplier_no, text_of(code, 8));
        field_set(h.order_alpha, field_text(row.data() + SUPP_ALPHA, 8));
    }
}

// The delivery address screen (F4 on the address entry).
void delivery_address(poord_run& r) {
    pohead_row& h = r.o.header;
    char* stored[6] = {h.del_address_1, h.del_address_2, h.del_address_3,
                       h.del_address_4, h.del_address_5, h.del_address_6};
    char lines[6][33];
    // The clerk edits copies of 32 characters and a terminator. They go back to the header only on
    // F9 or key 0, so F1 drops the changes.
    for (int i = 0; i < 6; ++i) field_set(lines[i], text_of(stored[i], 32));
    openform("del_address");
    fkeys(fmsg("list_129"));
    allowkey({1, 2, 9, 0});
    for (int i = 0; i < 6; ++i) usefield(i + 1, "del_address", i + 1, lines[i]);
    for (;;) {
        const int k = newget(1, 0);
        if (k == 1) break;
        if (k == 2) {
            fpopmsg("no_browse");
            continue;
        }
        if (k == 9 || k == 0) {
            for (int i = 0; i < 6; ++i) field_set(stored[i], 34, lines[i]);
            break;
        }
    }
    closform("del_address");
    useform("order_header");
}

// The address entry (second part of the header form). true on F9, false
// on F1 (back to the main header).
bool address_entry(poord_run& r) {
    // The address fields are bound straight to the header, so what the clerk typed stays there on
    // F1 too, unlike on the delivery address screen, which works on copies.
    pohead_row& h = r.o.header;
    for (;;) {
        useform("order_header");
        std::string keys = fmsg("list_149");
        if (r.s.da0534) keys = fmsg("f6_contract") + "  " + keys;
        if (switches.ec_header_screen) keys += "  " + fmsg("ec_f7");
        fkeys(keys);
        allowkey({1, 4, 6, 9, 14, 0});
        usefield(1, "address", 1, h.address_1, "S32");
        usefield(2, "address", 2, h.address_2, "S32");
        usefield(3, "address", 3, h.address_3, "S32");
        usefield(4, "address", 4, h.address_4, "S32");
        usefield(5, "address", 5, h.address_5, "S32");
        if (r.s.da0537) usefield(6, "fax", 0, r.o.x.fax);
        const int k = newget(1, 0);
        if (k == 1) {
            // The currency and contract boxes are blanked on the way back. poord_currency_show
            // runs again once the main header has passed its checks, as the supplier and its
            // currency may be others by then.
            putfield("order_header", "currency_code", "");
            putfield("order_header", "curr_code", "");
            putfield("order_header", "rate", "");
            putfield("order_header", "curr_rate", "");
            putfield("order_header", "contract", "");
            // Only a new order gives up its EC row here. An amended order is already stored, and
            // its row must stay with it.
            if (!r.o.amend && switches.ec_record_delete) switches.ec_record_delete(text_of(h.order_no, 10).c_str());
            return false;
        }
        if (k == 4) {
            delivery_address(r);
            continue;
        }
        // Key 6 is allowed even without the switch, but then matches no branch, and the loop just
        // binds the form again.
        if (k == 6 && r.s.da0534) {
            if (!switches.contract_screen) {
                fpopmsg("not_available");
                continue;
            }
            // The flag makes poord_header_save bring in the contract's comment lines. It is only
            // set here and is cleared by the save, so opening the screen again without attaching
            // does not lose it.
            if (switches.contract_screen(h, r.o.x)) r.o.contract_attached = true;
            poord_currency_show(r);
            continue;
        }
        if (k == 14 || k == 9 || k == 0) {
            // The hook runs for new and amended orders, with 0 when key 14 opens it and 1 when the
            // address is accepted. Only for a new order does an answer of 1 set ec_row_made, which
            // lets the save remove the row if the number turns out to be taken.
            if (switches.ec_header_screen && switches.ec_header_screen(h, k == 14 ? 0 : 1) == 1 && !r.o.amend)
                r.o.ec_row_made = true;
            if (k == 14) continue;
            return true;
        }
    }
}

// F2 on the fiscal field at offset (0 state, 1 ICMS on IPI, 2 and 3 the tax
// operations, 4 the transit code): the browse of its codes.
void fiscal_browse(poheadl_row& legal, int offset) {
    char code[8] = "";
    switch (offset) {
        case 0:
            std::snprintf(code, sizeof code, "%s", text_of(legal.del_state, 2).c_str());
            if (lp_state_browse(-1, code) == -1) field_set(legal.del_state, code);
            return;
        // Both tax operations use the same browse and differ only in the field that takes the
        // code. The field is reached through a pointer, which has no array size, so its width of 5
        // is passed.
        case 2:
        case 3: {
            char* field = offset == 2 ? legal.icms_tax_op : legal.ipi_tax_op;
            std::snprintf(code, sizeof code, "%s", text_of(field, 3).c_str());
            if (lp_tax_op_browse(-1, code, 0) == -1) field_set(field, 5, code);
            return;
        }
        case 4:
            if (lp_transit_browse(-1, code) == -1) field_set(legal.transit_code, code);
            return;
        default:
            fpopmsg("no_browse");
    }
}

// The checks of the fiscal fields in their order: -1 when they pass, else
// the offset of the field that failed (after its pop-up).
int fiscal_check(const poheadl_row& legal) {
    const std::string state = text_of(legal.del_state, 2);
    // The returned offsets follow the order in which extra_header binds the fields. They must
    // change together, as the caller adds the offset to the first fiscal field's number.
    if (!lp_state_check(-1, state.c_str(), 1)) return 0;
    // strchr also finds the terminator of its string, so an empty field would pass the first test;
    // the second one turns it down.
    if (!std::strchr("yYnN", legal.ipi_on_icms[0]) || legal.ipi_on_icms[0] == '\0') {
        fpopmsg("yes_or_no");
        return 1;
    }
    if (!lp_tax_op_check(-1, text_of(legal.icms_tax_op, 3).c_str(), 1)) return 2;
    if (!lp_tax_op_check(-1, text_of(legal.ipi_tax_op, 3).c_str(), 1)) return 3;
    // Goods come in: the transit digit of a purchase.
    if (!lp_transit_check(legal.transit_code[0], state.c_str(), 1, 1)) return 4;
    return -1;
}

// The extra header. true on F9, false on F1 (back to the address entry).
bool extra_header(poord_run& r) {
    poord_order& o = r.o;
    pohead_row& h = o.header;
    const bool legal = using_legal_paper_doc() != 0;
    // The details stand where the lines stood.
    hideform(r.s.lines_form);
    openform("extra_header");
    if (!o.amend) {
        char init[16] = "";
        // Initial values go only into empty memos of a new order, so text typed on an earlier
        // visit to this screen is kept.
        if (h.memo_1[0] == '\0' && getinitval("memo_1", init) >= 0) field_set(h.memo_1, init);
        // Cleared so that nothing of the first memo's text can be taken for the second one's.
        init[0] = '\0';
        if (h.memo_2[0] == '\0' && getinitval("memo_2", init) >= 0) field_set(h.memo_2, init);
        if (legal) {
            // A field with no initial value, or an empty one, is left as it is. The size passed is
            // that of the target, so longer text is cut and still ends in a terminator.
            const auto initial = [](const char* field, char* out, size_t size) {
                char text[16] = "";
                if (getinitval(field, text) >= 0 && text[0]) std::snprintf(out, size, "%s", text);
            };
            initial("del_state", o.legal.del_state, sizeof o.legal.del_state);
            initial("icms_on_ipi", o.legal.ipi_on_icms, sizeof o.legal.ipi_on_icms);
            initial("icms_tax_op", o.legal.icms_tax_op, sizeof o.legal.icms_tax_op);
            initial("ipi_tax_op", o.legal.ipi_tax_op, sizeof o.legal.ipi_tax_op);
            initial("transit_code", o.legal.transit_code, sizeof o.legal.transit_code);
        }
    }
    // These values are only shown. They are not bound with usefield, so the clerk cannot change
    // them here.
    putfield("extra_header", "committed", text_of(h.committed, 1));
    putfield("extra_header", "comm_year", text_of(h.comm_year, 2));
    putfield("extra_header", "req_number", text_of(h.req_number, 10));
    putfield("extra_header", "last_amend_req", text_of(h.last_amend_req, 10));
    putfield("extra_header", "paper_no", text_of(h.paper_no, 10));
    putfield("extra_header", "req_id", text_of(h.req_id, 8));
    // The default is asked for only while the order has no location, so one chosen earlier is not
    // replaced.
    if (r.s.da0361 && !r.o.location[0]) poord_location_default(r.o.location, h, !r.o.amend);
    // The commitment year and period start as the purchase year and period.
    if (r.s.da0585 && trim(field_text(r.o.x.act_comm_year)).empty())
        field_set(r.o.x.act_comm_year, rtrim(syskey_get("POYEAR", "00")).substr(0, 2));
    // A period already there stays. Taking two characters from position 0 is valid even for an
    // empty key, which gives an empty period.
    if (r.s.da0585 && trim(field_text(r.o.x.act_comm_period)).empty())
        field_set(r.o.x.act_comm_period, rtrim(syskey_get("POPERIOD", "00")).substr(0, 2));
    // typenum holds the type in its first ten characters and the order number behind it, so an
    // amended order that has a type shows just those ten. Otherwise the run's own type is offered.
    char po_type[11] = "";
    std::snprintf(po_type, sizeof po_type, "%s",
                  r.o.amend && r.x_type_set() ? text_of(r.o.x.typenum, 10).c_str() : r.s.po_type);
    bool accepted = false;
    int start = 1;
    for (;;) {
        useform("extra_header");
        fkeys(fmsg("list_129"));
        allowkey({1, 2, 9, 0});
        // Optional fields shift the numbers of those after them, so each number needed later is
        // kept in a variable. With the nl_company field tran_code_1 is 2 and price_list 5; without
        // it they are 1 and 4.
        int n = 0;
        if (r.s.nl_installed) usefield(++n, "nl_company", 0, h.nl_company);
        // The code that holds the department takes the format of its codes.
        const int dept = po_dept_mode();
        const int first_code = n + 1;
        usefield(++n, "tran_code_1", 0, h.tran_code_1, dept == 0 ? narr_code_fmt("009") : "S10");
        usefield(++n, "tran_code_2", 0, h.tran_code_2, dept == 1 ? narr_code_fmt("009") : "S10");
        usefield(++n, "tran_code_3", 0, h.tran_code_3, dept == 2 ? narr_code_fmt("009") : "S10");
        // 0 means that no code holds the department. dept_code then points at the third code, but
        // it is used only where dept_field is not 0.
        const int dept_field = dept >= 0 ? first_code + dept : 0;
        char* dept_code = dept == 0 ? h.tran_code_1 : dept == 1 ? h.tran_code_2 : h.tran_code_3;
        const int price_field = n + 1;
        usefield(++n, "price_list", 0, h.price_list, "S3");
        usefield(++n, "memo_1", 0, h.memo_1);
        usefield(++n, "memo_2", 0, h.memo_2);
        int buyer_field = 0;
        if (r.s.buyer_auth[0]) {
            buyer_field = n + 1;
            usefield(++n, "buyer_id", 0, h.buyer_id, "S8");
        }
        int location_field = 0;
        if (r.s.da0361) {
            location_field = n + 1;
            usefield(++n, "location", 0, r.o.location, "S10");
        }
        int type_field = 0;
        if (r.s.da0569) {
            type_field = n + 1;
            usefield(++n, "po_type", 0, po_type);
        }
        // The fiscal fields of the order with legal papers.
        int fiscal = 0;
        // The five fields must stay together and in this order: fiscal_browse and fiscal_check
        // count offsets from the first. With fiscal at 9, a failed check of offset 3 sends the
        // cursor to field 12, ipi_tax_op.
        if (legal) {
            fiscal = n + 1;
            usefield(++n, "del_state", 0, o.legal.del_state, "S2");
            usefield(++n, "icms_on_ipi", 0, o.legal.ipi_on_icms, "S1");
            usefield(++n, "icms_tax_op", 0, o.legal.icms_tax_op, "S3");
            usefield(++n, "ipi_tax_op", 0, o.legal.ipi_tax_op, "S3");
            usefield(++n, "transit_code", 0, o.legal.transit_code, "S1");
        }
        const int k = newget(start, 0);
        // Set back at once, so that only a browse or a failed check in this pass places the cursor
        // elsewhere than on the first field.
        start = 1;
        // accepted is still false here. Most fields are bound to the order itself, so what was
        // typed stays there although the screen was left.
        if (k == 1) break;
        if (k == 2) {
            if (fiscal && fieldnum >= fiscal && fieldnum <= fiscal + 4) {
                fiscal_browse(o.legal, fieldnum - fiscal);
                useform("extra_header");
            } else if (dept_field && fieldnum == dept_field) {
                // The browse works on a copy, and the field changes only when a code was chosen.
                char code[11];
                std::snprintf(code, sizeof code, "%s", text_of(dept_code, 10).c_str());
                if (narr_code_browse("009", code, nullptr) == -1) field_set(dept_code, 11, code);
                useform("extra_header");
            } else if (fieldnum == price_field) {
                char code[4] = "";
                if (plist_browse_po(text_of(h.supplier_no, 8).c_str(), code)) field_set(h.price_list, code);
                useform("extra_header");
            } else if (location_field && fieldnum == location_field) {
                char code[11];
                std::snprintf(code, sizeof code, "%s", r.o.location);
                if (po_browse_locations(code, "") == 1) std::snprintf(r.o.location, sizeof r.o.location, "%s", code);
                useform("extra_header");
            } else {
                fpopmsg("no_browse");
            }
            start = fieldnum > 0 ? fieldnum : 1;
            continue;
        }
        if (k != 9 && k != 0) continue;
        // A blank type is not checked and leaves typenum and the description as they are.
        if (r.s.da0569 && !trim(po_type).empty()) {
            char description[41] = "";
            if (!poord_po_type_check(po_type, description)) {
                fpopmsg("invalid_po_type", po_type);
                start = type_field;
                continue;
            }
            char type_key[32];
            // The type is padded to ten places and the order number follows: type "STD" on order
            // "1234" gives "STD", seven blanks and "1234". The padding is what lets the type be
            // read back as the first ten characters.
            std::snprintf(type_key, sizeof type_key, "%-10.10s%s", po_type, text_of(h.order_no, 10).c_str());
            field_set(r.o.x.typenum, type_key);
            field_set(r.o.x.type_description, description);
        }
        const int list_handle = FileOpen(POLIST_FILE, 1);
        // The price list is checked only when its file opens; without a handle the field passes as
        // typed.
        if (list_handle >= 0 &&
            !price_list_check(list_handle, 1, text_of(h.price_list, 3).c_str(), text_of(h.supplier_no, 8).c_str(), 0, 1)) {
            start = price_field;
            continue;
        }
        if (dept_field && !narr_code_check("009", text_of(dept_code, 10).c_str(), 1, 1)) {
            start = dept_field;
            continue;
        }
        const std::string buyer = text_of(h.buyer_id, 8);
        // A blank buyer passes here. With the buyer's authority on, poord_finish_checks deals with
        // it after line entry, by looking for one on the lines or refusing.
        if (buyer_field && !buyer.empty() && !pouser_status_allowed(buyer.c_str(), '1')) {
            fpopmsg("buyer_invalid", buyer);
            start = buyer_field;
            continue;
        }
        if (fiscal) {
            const int bad = fiscal_check(o.legal);
            if (bad >= 0) {
                start = fiscal + bad;
                continue;
            }
        }
        // A blank location passes. Any other must be read with the answer 1, or the cursor goes
        // back to it.
        if (location_field && !trim(r.o.location).empty() && po_location_read(1, r.o.location) != 1) {
            fpopmsg("invalid_location", r.o.location);
            start = location_field;
            continue;
        }
        accepted = true;
        break;
    }
    // Both ways out close the form and make the main header current again, as the caller carries
    // on there.
    closform("extra_header");
    useform("order_header");
    return accepted;
}

}  // namespace

void poord_set_switch_hooks(const poord_switch_hooks& hooks) {
    hook_note("poord_set_switch_hooks", true);
    // The whole set is replaced, so a hook left unset in a later call is switched off even if an
    // earlier call had set it.
    switches = hooks;
}
const poord_switch_hooks& poord_switch_hooks_in_use() { return switches; }

// An empty field and a blank-filled one both count as no type, so the first character is enough to
// tell.
bool poord_run::x_type_set() const { return o.x.typenum[0] != '\0' && o.x.typenum[0] != ' '; }

poord_next poord_header_screens(poord_run& r) {
    poord_order& o = r.o;
    pohead_row& h = o.header;
    // Built once for the visit: the numbers from field_number, the binding loop and the F2 branch
    // must all see the same list.
    const std::vector<const char*> fields = main_fields(r);
    int start = 1;
    for (;;) {
        // The old values are copied at the start of each pass because the fields are bound to the
        // header itself and newget overwrites them. The required date comes from o.before instead,
        // so it stays the stored one over several passes.
        const std::string old_supplier = text_of(h.supplier_no, 8);
        const std::string old_company = text_of(h.pl_company, 8);
        const std::string old_alpha = text_of(h.order_alpha, 8);
        const std::string old_required = text_of(o.before.required_date, 10);
        useform("order_header");
        if (!o.amend)
            fkeys(fmsg("fkeys_2"));
        else
            fkeys(fmsg(r.s.supervisor && h.status[0] == 'P' ? "list_125890" : "list_12590"));
        allowkey({1, 2, 5, 8, 9, 10, 0});
        int n = 0;
        for (const char* f : fields) {
            ++n;
            if (!std::strcmp(f, "order_date")) usefield(n, f, 0, h.order_date, "D8");
            else if (!std::strcmp(f, "required_date")) usefield(n, f, 0, h.required_date, "D8");
            else if (!std::strcmp(f, "supplier_no")) usefield(n, f, 0, h.supplier_no, "S8");
            else if (!std::strcmp(f, "order_alpha")) usefield(n, f, 0, h.order_alpha, "S8");
            else if (!std::strcmp(f, "reference")) usefield(n, f, 0, h.reference, "S20");
            else if (!std::strcmp(f, "mrp_flag")) usefield(n, f, 0, h.mrp_flag, "U1");
            else if (!std::strcmp(f, "mrp_firm_planned")) usefield(n, f, 0, h.mrp_firm_planned, "U1");
            else usefield(n, f, 0, h.pl_company, "S8");
        }
        const int k = newget(start, 0);
        start = 1;
        // Copied straight after the entry, before a pop-up or browse further down can use the
        // screen again.
        const int field = fieldnum;

        // An amended order keeps its supplier once goods came or were invoiced.
        const std::string supplier = text_of(h.supplier_no, 8);
        // This runs whichever key was pressed. The lines are read last, only when an amended order
        // really has another supplier and the system key does not allow the change. A blank
        // supplier is left to main_checks, which has its own message.
        if (o.amend && supplier != old_supplier && !supplier.empty() &&
            std::string(rtrim(syskey_get("POAMENDSUP", "00"))) != "YES" && lines_received(r)) {
            fpopmsg("cant_change_supplier");
            // The alpha goes back with the supplier, since it may have been changed in the same
            // pass.
            field_set(h.supplier_no, old_supplier);
            field_set(h.order_alpha, old_alpha);
            continue;
        }
        if (k == 1) {
            if (!o.amend && switches.ec_record_delete) switches.ec_record_delete(text_of(h.order_no, 10).c_str());
            return poord_next::number;
        }
        if (k == 5 || k == 10) {
            // On a new order both keys do nothing. When poord_header_key answers true the order is
            // left; otherwise the header is shown again.
            if (o.amend && poord_header_key(r, k)) return poord_next::number;
            continue;
        }
        if (k == 8) {
            // Key 8 is always allowed on the form, so it is limited here: others than a supervisor
            // hear the bell, and a supervisor gets it only on an order with status 'P'.
            if (!r.s.supervisor) {
                bell();
            } else if (h.status[0] == 'P' && poord_header_key(r, 8)) {
                return poord_next::number;
            }
            continue;
        }
        if (k == 2) {
            // A field number outside the list gives an empty name, which ends in the no-browse
            // message instead of reading past the list.
            const char* name = field >= 1 && field <= static_cast<int>(fields.size()) ? fields[field - 1] : "";
            if (!std::strcmp(name, "pl_company")) {
                char code[16];
                std::snprintf(code, sizeof code, "%s", text_of(h.pl_company, 8).c_str());
                // The list is filtered by the same company test that company_ok applies on F9.
                if (dir_browse(code, co_is_po_company) == -1) field_set(h.pl_company, text_of(code, 8));
            } else if (!std::strcmp(name, "supplier_no")) {
                supplier_browse(r);
            } else {
                fpopmsg("no_browse");
            }
            start = field > 0 ? field : 1;
            continue;
        }
        if (k != 9 && k != 0) continue;
        const int back = main_checks(r, fields, old_supplier, old_company, old_alpha, old_required);
        if (back < 0) return poord_next::number;
        if (back > 0) {
            start = back;
            continue;
        }
        poord_currency_show(r);
        // F1 on either of the two further forms starts this loop again at the main header, whose
        // checks must pass once more before the clerk gets further. Nothing has been written by
        // then; that is left to poord_header_save.
        if (!address_entry(r)) continue;
        if (!extra_header(r)) continue;
        return poord_next::save;
    }
}

poord_next poord_header_save(poord_run& r) {
    poord_order& o = r.o;
    int status;
    // A contract attached in this visit brings its comment lines onto the
    // order.
    if (r.s.da0534 && o.contract_attached) {
        contract_comments_to_po(text_of(o.header.order_no, 10).c_str(), text_of(o.x.contract_no, 10).c_str());
        // Cleared at once, so that a later save in the same visit does not bring the comment lines
        // in a second time.
        o.contract_attached = false;
    }
    FXMarkColumns(POHEAD_FILE, -1);
    if (!o.amend) {
        // With commitments by purchase order every new order commits its
        // lines as they are written.
        if (r.s.da0269 && r.s.da0585 && r.s.commit_mode == 6) o.header.committed[0] = 'Y';
        // The engine answers 1 or 0; the status is in errcode.
        status = FileWritex(POHEAD_FILE, 1, r.t.head, &o.header, &o.x, 0, sizeof o.header, sizeof o.x) ? 0 : errcode;
        // Another user can take the number while the screens are open. That is no fatal error: the
        // clerk is told and goes back to the order number.
        if (status == DUPLICATE) {
            dbi_commitx();  // nothing of this order was written
            // The EC row this clerk made for the number goes with the
            // order that could not be written; the other user's order
            // keeps its own.
            if (o.ec_row_made && switches.ec_record_delete)
                switches.ec_record_delete(text_of(o.header.order_no, 10).c_str());
            o.ec_row_made = false;
            fpopmsg("just_used", text_of(o.header.order_no, 10));
            return poord_next::number;
        }
    } else {
        status = FileRewritex(POHEAD_FILE, 1, r.t.head, &o.header, &o.x, nullptr, sizeof o.header, sizeof o.x)
                     ? 0
                     : errcode;
    }
    if (status < 0) {
        // Nothing of the order is kept: the pop-up names the status.
        poord_fatal(r, "syserr_op", status);
    }
    // The legal-paper row goes with the header (a new one unless the order
    // was already there).
    poord_legal_write(r, !o.amend);
    // The lines follow the header's new required date, and the order into
    // its new currency, in the header's transaction.
    if (o.amend && o.lines_date &&
        poord_lines_required_date(o.header, text_of(o.before.required_date, 10).c_str(), o.lines_date) < 0)
        poord_fatal(r, "syserr_op", errcode);
    // The clerk's answer serves one save only; without this the next save would change the lines'
    // dates again.
    o.lines_date = 0;
    // old_rate is the rate from before the first currency change since the last save, the one the
    // stored lines were valued at. A new order needs no conversion here.
    if (o.amend && o.currency_changed && poord_lines_currency_change(o.header, o.old_rate) < 0)
        poord_fatal(r, "syserr_op", errcode);
    // The commitments move only when a committed, amended order has another company than in
    // o.before. If the hook answers false, control returns to the header screens ahead of the
    // unlock and commit below.
    if (r.s.da0269 && o.amend && o.header.committed[0] == 'Y' && switches.commitment_company_move &&
        text_of(o.header.pl_company, 8) != text_of(o.before.pl_company, 8) &&
        !switches.commitment_company_move(o.header, text_of(o.before.pl_company, 8).c_str()))
        return poord_next::header;
    dbi_unlock(r.t.head, 0);
    // A commit that fails keeps nothing of the order: it ends as a failed
    // write of the header does.
    if (dbi_commitx() < 0) poord_fatal(r, "syserr_op", errcode);
    // The commit ended the transaction, so a new one is begun for the read under lock that line
    // entry works with.
    dbi_beginx();
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s", o.header.order_no);
    FXMarkColumns(POHEAD_FILE, -1);
    // The header is read again into the same record, so what follows works on the stored row. If
    // it cannot be read, the new transaction is ended, the order counts as not locked and the
    // clerk goes back to the number.
    if (!FileReadx(POHEAD_FILE, 1, r.t.head, 'D', 1, key, 1, &o.header, &o.x, 0, sizeof o.header, sizeof o.x)) {
        dbi_commitx();  // a read only
        o.locked = false;
        return poord_next::number;
    }
    o.locked = true;
    poord_legal_read(r);
    // Noted before amend is set. From here on the order is stored, so a further save in this visit
    // rewrites the header instead of writing a new one.
    const bool was_new = !o.amend;
    o.amend = true;
    // This copy is what the next visit to the header compares with for the required date and the
    // company, so it must be taken after the read.
    o.before = o.header;
    poord_status_show(r);
    // The currency flag is still needed for this test, so it is cleared only afterwards.
    if (was_new || o.currency_changed) poord_count_lines(r);
    o.currency_changed = false;
    return poord_next::lines;
}
