/*
 * Turns a requisition into a purchase order, with its header, lines, stock on-order quantities and
 * links back to the requisition. poreq_po_create drives the work inside one transaction: it takes
 * or draws an order number, has poreq_po_header_create write the header if none exists, locks that
 * header, then calls poreq_po_line_create for the requisition's lines. The header has to be in
 * place first, because the lines take their currency decimals and fallback date from it. The
 * creating functions answer 0 on failure, upon which the driver rolls back and returns an empty
 * number. poreq_po_flag_set stands apart and only rewrites the committed flag of an existing
 * order. The using_ switches decide which extra columns and side records are written.
 */
#include "purchasing/requisition_orders/requisition_orders.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currencies.h"
#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/purchasing/po_lines/po_lines.h"
#include "common/purchasing/po_numbers/po_numbers.h"
#include "common/stock/po_variance/po_variance.h"
#include "common/purchasing/purchase_enquiry/purchase_enquiry.h"
#include "common/purchasing/purchase_settings/purchase_settings.h"
#include "common/purchasing/requisition_checks/requisition_checks.h"
#include "common/purchasing/requisitions/requisition_headers.h"
#include "common/purchasing/requisitions/requisition_lines.h"
#include "common/stock/updates/updlist.h"
#include "common/stock/units/units.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "common/tax/ec_trade/ec_records.h"
#include "common/tax/ec_trade/ec_screens.h"
#include "extensions/purchasing.h"
#include "extensions/purchasing_stock.h"
#include "extensions/stock.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/popups.h"
#include "purchasing/order_locations/order_locations.h"
#include "records/access/extension_engine.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/company_paths.h"
#include "records/catalogue/system_keys.h"
#include "records/lists/project_bom_links.h"
#include "records/services/using.h"
#include "tables/brazil_taxes.h"
#include "tables/common_browses.h"
#include "tables/po_numbers.h"
#include "tables/purchase_orders.h"
#include "tables/requisition_headers.h"
#include "tables/requisitions.h"
#include "tables/stock.h"

namespace {

constexpr int PODET_FILE = 47;
constexpr int POHEAD_FILE = 48;
constexpr int STOCK_FILE = 8;
constexpr int POREQLP_FILE = 255;
constexpr int POREQAD2_FILE = 1071;
constexpr int POBTLOC_FILE = 639;
// Offset in a raw pobtloc row of the 14-character requisition line key: ten characters of number,
// then four of line.
constexpr int POBTLOC_ROW_REQ_LINE_AT = 79;
// The SUPPLIER_ offsets count from the start of plsupp_row, which is read through a char pointer,
// so a change to that struct's layout must be carried over here.
constexpr int SUPPLIER_APPROVAL_AT = 232;
constexpr int SUPPLIER_FAX_AT = 538;
// Used both as buffer size and as read length for a poserv.m row. The three characters taken at
// offset 221 end at 224, inside the row.
constexpr int SERVICE_ROW = 293;
constexpr int SERVICE_GRN_AT = 221;
// The name field at 72 is 33 wide and so ends at 105, where the address lines start. Five lines of
// 33 take up 105 to 269, inside the 429 bytes read.
constexpr int CEADDR_ROW = 429;
constexpr int CEADDR_NAME_AT = 72;
constexpr int CEADDR_LINES_AT = 105;
constexpr int ADDRESS_WIDTH = 33;

// Callers add the file name straight onto the result with nothing in between, so the path has to
// come back ready for that.
std::string dir_of(const char* dirkey) {
    char dir[512] = "";
    co_path("", dirkey, dir, sizeof dir);
    return dir;
}

// Copies text (to its NUL, at most width characters) into a field, the
// rest of the field NUL.
void put(char* field, size_t size, const char* text, size_t width) {
    // Clearing first supplies the terminator, as the loop stops one short of size even when width
    // is larger. The source needs a NUL or at least width readable characters, which is what
    // allows fixed-width pieces of a raw row to be passed. With size 34 and width 33, all 33
    // characters fit and the last byte stays NUL.
    std::memset(field, 0, size);
    for (size_t i = 0; i < width && i + 1 < size && text[i] != '\0'; ++i) field[i] = text[i];
}
// Takes the size from the array type, so it works for real array members only. A field reached
// through a char pointer has to use the form above with its size spelled out.
template <size_t N>
void put(char (&field)[N], const char* text, size_t width) {
    put(field, N, text, width);
}
// count blanks and a NUL.
template <size_t N>
void blanks(char (&field)[N], size_t count) {
    std::memset(field, 0, N);
    // The cap at N - 1 keeps the last byte NUL even when count is as large as the field.
    std::memset(field, ' ', std::min(count, N - 1));
}

// Zero or less means no date and gives an empty string, which put then stores as an all-NUL field.
std::string date_text(long day) { return day > 0 ? datconv(day) : std::string(); }

// The match is exact after trimming, so a lower-case "yes" or an empty value counts as no.
bool is_yes(const char* key) { return std::string(trim(syskey_value(key))) == "YES"; }

// The date the order is wanted by: the buyer's date, else the date the
// requisitioner asked for (0 when neither is a date). An order without a
// date is left out of the stock roll and cannot be amended.
long poreq_order_date(const poreq_row& req) {
    // buyer_date is already a day number, while required_date is text and has to pass through
    // datchk, whose results of zero or less all become 0 here.
    if (req.buyer_date > 0) return req.buyer_date;
    const long asked = datchk(std::string(trim(field_text(req.required_date))));
    return asked > 0 ? asked : 0;
}

void tell(const char* message, const std::string& what = "", int status = 0) {
    fpopmsg(message, trim(what), status);
}

// The order's currency decimals.
int order_decimals(const pohead_row& order) {
    const std::string currency(trim(field_text(order.currency_code)));
    // An order without a currency code uses the local decimals, before any currency table is
    // consulted.
    if (currency.empty()) return po_settings_load()->local_decimals;
    const std::string company(trim(field_text(order.pl_company)));
    const bool by_company = is_yes("POPLMULTI");
    // With POPLMULTI set, both branches end in the same company lookup. The switch matters only
    // for the lookup without a company.
    if (using_da0659()) return by_company ? curr_decimals_company(company.c_str(), currency.c_str())
                                          : curr_decimals(currency.c_str());
    if (by_company) return curr_decimals_company(company.c_str(), currency.c_str());
    return currency_decimals(-1, currency.c_str());
}

// Reads a row of handle with lock, waiting while another clerk holds it:
// the clerk paces each try with popup. The status of the last try.
int read_locked(int handle, const std::string& key_text, void* row, int length, const char* popup,
                const char* locked_log) {
    // On success the row stays locked, so the caller must release it with dbi_unlock on every
    // path, also when it then decides not to change the row.
    row_lock_policy policy;
    policy.popup = popup;
    policy.give_up = [&] { runlog_write(fmsg(locked_log, trim(key_text))); };
    return wait_for_row_lock(
        [&] {
            // Each try gets a fresh copy of the key, because a read may write the key it found
            // into the buffer, and a retry must ask for the original one.
            char k[64];
            std::snprintf(k, sizeof k, "%s", key_text.c_str());
            return dbi_read(handle, DBI_EQUAL, k, 1, 1, row, length);
        },
        policy);
}

}  // namespace

// Starts from the general default and lets a service line's own setting replace it. flag must have
// room for four bytes: three characters and the NUL.
void poreq_po_line_grn(char line_type, const char* code, char* flag) {
    std::snprintf(flag, 4, "%s", po_grn_req_default().c_str());
    // The default already in flag stands for other line types, for a null code, and below when the
    // service file cannot be opened or has no such row.
    if (line_type != 'S' || !code) return;
    const dbi_handle h(dbi_open((dir_of("POFILESDD") + "poserv.m").c_str(), 0, 0, 0));
    if (!h.ok()) return;
    char k[32];
    std::snprintf(k, sizeof k, "%-20.20s", code);
    char row[SERVICE_ROW];
    if (dbi_read(h.get(), DBI_EQUAL, k, 1, 0, row, sizeof row) >= 0) {
        // A blank setting on the service row means it has none of its own, so the default is kept.
        const std::string own(rtrim(field_text(row + SERVICE_GRN_AT, 3)));
        if (!own.empty()) std::snprintf(flag, 4, "%s", own.c_str());
    }
}

// Answers 1 when the address was copied, 0 when a code was given but no address could be read for
// it, and -1 when there is no code at all. The caller warns only on 0, so the two failures must
// stay distinct. The order's address fields are touched only on success.
int poreq_po_delivery_address(const char* code, pohead_row& order) {
    if (!code || trim(code).empty()) return -1;
    dbi_handle h(dbi_open((dir_of("CEFILESDD") + "ceaddr.m").c_str(), 0, 0, 0));
    if (!h.ok()) return 0;
    char k[16];
    std::snprintf(k, sizeof k, "%-10.10s", code);
    char row[CEADDR_ROW];
    const bool found = dbi_read(h.get(), DBI_EQUAL, k, 1, 0, row, sizeof row) >= 0;
    h.reset();
    if (!found) return 0;
    put(order.del_address_1, row + CEADDR_NAME_AT, ADDRESS_WIDTH);
    char* lines[] = {order.del_address_2, order.del_address_3, order.del_address_4, order.del_address_5,
                     order.del_address_6};
    // The lines sit one after another in the row: i = 0 reads at 105, i = 1 at 138, i = 4 at 237.
    // The 34 is the size of each target field, since the pointers no longer carry it.
    for (int i = 0; i < 5; ++i) put(lines[i], 34, row + CEADDR_LINES_AT + ADDRESS_WIDTH * i, ADDRESS_WIDTH);
    return 1;
}

// Writes the header and its side records, and answers 0 after telling the clerk why it stopped. It
// undoes nothing itself: if a later step fails after the header row is written, the caller's
// transaction has to take it back.
int poreq_po_header_create(int head_handle, const char* number, const poreq_row& req, poreq_x& req_x,
                           int consolidation) {
    plsupp_row supplier{};
    const std::string company(field_text(req.pl_company));
    const bool supplier_found =
        supplier_for_company(company.c_str(), std::string(field_text(req.supplier_code)).c_str(), &supplier) != 0;
    const char* raw = reinterpret_cast<const char*>(&supplier);
    // Approval codes Y and Z refuse the order, but only under this switch. A supplier that is not
    // found does not stop it: the order goes on and merely lacks the fax number.
    if (using_da0383() && supplier_found &&
        (raw[SUPPLIER_APPROVAL_AT] == 'Y' || raw[SUPPLIER_APPROVAL_AT] == 'Z')) {
        tell("no_pop_allowed", std::string(field_text(req.supplier_code)));
        return 0;
    }
    pohead_row o{};
    pohead_x ox{};
    // Padded to ten characters, so that the stored number matches the keys that the other methods
    // build with the same format.
    std::snprintf(o.order_no, sizeof o.order_no, "%-10.10s", number);
    put(o.order_alpha, req.supplier_alpha, 9);
    put(o.supplier_no, req.supplier_code, 9);
    // The supplier's name takes the first address line, so every address line of the requisition
    // moves down by one: its address_1 lands in address_2, and its address_4 in address_5.
    put(o.address_1, req.supplier_name, 33);
    put(o.address_2, req.address_1, 33);
    put(o.address_3, req.address_2, 33);
    put(o.address_4, req.address_3, 33);
    put(o.address_5, req.address_4, 33);
    put(o.order_date, date_text(today()).c_str(), 9);
    put(o.required_date, date_text(poreq_order_date(req)).c_str(), 9);
    blanks(o.status_date, 9);
    put(o.reference, req.supplier_ref, 21);
    put(o.currency_code, req.currency_code, 3);
    // POPRINTPO reads as order entry and the planning run read it: only
    // "NO" makes an order printed at birth; without the key it waits for
    // the print run, so that it reaches the supplier.
    o.status[0] = std::string(trim(syskey_value("POPRINTPO"))) == "NO" ? 'P' : ' ';
    o.hold[0] = ' ';
    o.exchange_rate = req.currency_rate;
    blanks(o.reserved_270, 10);
    put(o.mrp_flag, req.mrp_flag, 1);
    blanks(o.reserved_284, 14);
    put(o.nl_company, req.nl_company, 16);
    put(o.pl_company, req.pl_company, 8);
    // Starts out from whether the requisition carries a commitment id. This is the same column
    // that poreq_po_flag_set overwrites later.
    o.committed[0] = trim(field_text(req.commit_id)).empty() ? 'N' : 'Y';
    put(o.comm_year, req.commit_year, 1);
    put(o.req_number, req.requisition_number, 10);
    put(o.last_amend_req, req.split_requisition, 10);
    put(o.paper_no, req.paper_number, 10);
    put(o.req_id, req.requisitioner, 8);
    put(o.tran_code_1, req.analysis_code_1, 10);
    put(o.tran_code_2, req.analysis_code_2, 10);
    put(o.tran_code_3, req.analysis_code_3, 10);
    put(o.memo_1, req.memo1, 10);
    put(o.memo_2, req.memo2, 10);
    blanks(o.reserved_427, 8);
    blanks(o.reserved_436, 8);
    put(o.supp_vat_code, req.vat_type, 10);
    put(o.price_list, req.price_list, 3);
    put(o.discount_code, req.discount_code, 5);
    put(o.buyer_id, req.buyer_id, 8);
    put(o.mrp_firm_planned, req.mrp_firm_planned, 1);
    if (supplier_found) put(ox.fax, raw + SUPPLIER_FAX_AT, 30);
    if (using_da0569()) {
        char typenum[22];
        // Two fixed halves of ten make up the 20 characters: the requisition's own type text, then
        // the order number. Type "AB" with order "1234" gives AB, eight blanks, 1234 and six
        // blanks.
        std::snprintf(typenum, sizeof typenum, "%-10.10s%-10.10s", std::string(field_text(req_x.typenum, 10)).c_str(),
                      number);
        put(ox.typenum, typenum, 20);
        put(ox.type_description, req_x.type_description, 40);
    }
    if (using_da0659()) {
        ox.exrate1 = req_x.exrate1;
        ox.exrate2 = req_x.exrate2;
        put(ox.exop1, req_x.exop1, 1);
        put(ox.exop2, req_x.exop2, 1);
    }
    if (using_da0585()) {
        put(ox.act_comm_year, req_x.act_comm_year, 2);
        put(ox.act_comm_period, req_x.act_comm_period, 2);
    }

    // The delivery address: the requisition's own copy when it names where
    // it came from, else the general address of its code.
    poreq_row stored = req;
    // The copies begin as the caller's values, so the code below can use stored_x whether or not
    // the requisition is read again.
    poreq_x stored_x = req_x;
    if (using_legal_paper_doc() || using_da0769()) {
        const dbi_handle h(dbi_open((dir_of("POFILESDD") + "poreq.m").c_str(), 0, 0, 0));
        if (h.ok()) {
            char k[POREQ_NUMBER_LEN + 1];
            std::snprintf(k, sizeof k, "%-10.10s", req.requisition_number);
            if (using_legal_paper_doc()) FXMarkColumns(POREQ_FILE, POREQLP_FILE);
            if (using_da0769()) FXMarkColumns(POREQ_FILE, POREQAD2_FILE);
            if (!FileReadx(POREQ_FILE, 2, h.get(), 'D', 1, k, 0, &stored, &stored_x, 0, sizeof stored, sizeof stored_x)) {
                // A failed read may have left the buffers partly changed, so both are set back to
                // the caller's values.
                stored = req;
                stored_x = req_x;
            }
        }
    }
    if (using_da0238()) {
        const char source = stored_x.del_addr_source[0];
        // Only the sources S, C and G count as an address held on the requisition itself. Anything
        // else, a blank included, goes through the delivery code.
        if (using_da0769() && (source == 'S' || source == 'C' || source == 'G')) {
            put(o.del_address_1, stored_x.del_addr_name, ADDRESS_WIDTH);
            const char* from[] = {stored_x.del_addr_line_0, stored_x.del_addr_line_1, stored_x.del_addr_line_2,
                                  stored_x.del_addr_line_3, stored_x.del_addr_line_4};
            char* lines[] = {o.del_address_2, o.del_address_3, o.del_address_4, o.del_address_5, o.del_address_6};
            for (int i = 0; i < 5; ++i) put(lines[i], 34, from[i], ADDRESS_WIDTH);
        } else if (poreq_po_delivery_address(std::string(field_text(req_x.del_addr_code)).c_str(), o) == 0) {
            tell("deleted_del_address", std::string(field_text(req_x.del_addr_code)));
            // req_x belongs to the caller, so clearing the dead code here is visible there too.
            // The order is still created, just without an address from that code.
            std::memset(req_x.del_addr_code, 0, sizeof req_x.del_addr_code);
        }
    }
    FXMarkColumns(POHEAD_FILE, -1);
    FileWritex(POHEAD_FILE, 1, head_handle, &o, &ox, 0, sizeof o, sizeof ox);
    // errcode is the only sign of a failed write here, so it is tested before another database
    // call can change it.
    if (errcode < 0) {
        tell("order_write_failed", number, errcode);
        return 0;
    }
    if (using_legal_paper_doc()) {
        poheadl_row lp{};
        std::snprintf(lp.order_no, sizeof lp.order_no, "%-10.10s", number);
        put(lp.ipi_tax_op, stored_x.ipi_tax_code, 3);
        put(lp.icms_tax_op, stored_x.icms_tax_code, 3);
        put(lp.del_state, stored_x.delivery_state, 2);
        put(lp.ipi_on_icms, stored_x.ipi_on_icms, 1);
        put(lp.transit_code, stored_x.transit_code, 1);
        if (!lp_record_write(LP_WRITE_ADD, 1, &lp, LP_PO_HEAD)) {
            tell("order_write_failed", number, errcode);
            return 0;
        }
    }
    // A consolidation skips this rebuild. Its locations can instead be handled line by line,
    // through poreq_po_line_locations.
    if (!consolidation && using_da0361() &&
        !poreq_loc_rebuild(std::string(field_text(req.requisition_number)).c_str())) {
        tell("order_write_failed", number, errcode);
        return 0;
    }
    ec_po_header_screen(number, 1);
    return 1;
}

// Adds one requisition line to the order under the next free line number. It answers 0 without
// telling the clerk and leaves errcode for the caller to report. Rows written before the failing
// step remain until the caller rolls back.
int poreq_po_line_create(int podetc_handle, int podet_handle, const char* number, const poreqd_row& r,
                         int commit_mode, int* first_line, const poreqd_x& rx, const stock_row& stock,
                         const stock_x& sx, int currency_decimals, int consolidation) {

    const po_settings& s = *po_settings_load();
    // The line before the order's highest key is its last line, unless it
    // is another order's; the read writes that row's key into its buffer,
    // so the order's own number is kept apart.
    char order[PO_NUMBER_LEN + 1];
    std::snprintf(order, sizeof order, "%-10.10s", number);
    char order_key[24];
    // A tilde sorts above digits and blanks in ASCII, so this key lies beyond every numbered line
    // of the order. The first read only sets the position and its result is ignored; the step back
    // then lands on the highest line. If that line is "   7" the new one is 8, and an order
    // without lines starts at 1.
    std::snprintf(order_key, sizeof order_key, "%s~~~~", order);
    podet_row probe{};
    int n = 1;
    dbi_read(podet_handle, DBI_EQUAL, order_key, 1, 0, &probe, sizeof probe);
    if (dbi_read(podet_handle, DBI_PREVIOUS, order_key, 1, 0, &probe, sizeof probe) >= 0 &&
        std::strncmp(probe.order_no, order, 10) == 0)
        n = std::atoi(std::string(field_text(probe.order_line_no, 4)).c_str()) + 1;
    // The caller presets -1, so only the first line created stores its number. On an order that
    // already had lines this can be greater than 1.
    if (first_line && using_da0269() && *first_line < 0) *first_line = n;

    podet_row l{};
    podet_x lx{};
    char key[16];
    // Order lines pad their number with blanks ("   7"), while requisition lines use zeros
    // ("0007"), so the two key formats cannot be swapped. The remainder keeps the number within
    // four characters and the key at 14.
    std::snprintf(key, sizeof key, "%-10.10s%4u", number, static_cast<unsigned>(n) % 10000u);
    // The 14 bytes fill the order number and the line number that follows it in the row.
    std::memcpy(l.order_no, key, 14);
    l.line_type[0] = r.line_type[0];
    put(l.warehouse, r.warehouse, 2);
    put(l.product, r.product_code, 20);
    put(l.description, r.description, 20);
    put(l.unit_code, r.unit_code, 11);
    put(l.long_description, r.long_description, 40);
    put(l.nl_category, r.nl_category, 3);
    put(l.date_required, date_text(r.date_required).c_str(), 9);
    l.status[0] = ' ';
    blanks(l.date_completed, 8);
    l.serial_indic[0] = r.serial_number == 'Y' ? 'S' : ' ';
    blanks(l.delivery_no_1, 19);
    blanks(l.delivery_no_2, 19);
    blanks(l.delivery_no_3, 19);
    // A percentage is stored as a negative number and a value discount as a positive one: 5 with
    // type % becomes -5, while 5 with type V stays 5. value_disc_flag below marks the V case.
    const double discount = r.discount_type[0] == '%' ? -r.discount : r.discount;
    l.discount = discount;
    l.discount_tran_u = discount;
    l.discount_price_u = discount;
    // These two quantities count stock units. The quantity in the ordered unit goes into the tran_
    // fields further down.
    l.qty_ordered = r.stock_quantity;
    l.orig_qty = r.stock_quantity;
    l.weight = r.weight;
    l.local_expect_cost = r.net_st_unit_cost;
    l.foreign_exp_cost = r.net_st_foreign_cost;
    l.mrp_flag[0] = ' ';
    char reference[22];
    // The requisition line's 14-character key. Besides being stored as a reference, it is the
    // source key for the commitment, the locations and the copied ledger codes below.
    std::snprintf(reference, sizeof reference, "%-10.10s%-4.4s", std::string(field_text(r.requisition_number, 10)).c_str(),
                  std::string(field_text(r.line_number, 4)).c_str());
    // Under this switch the column stays blank, and the reference goes to po_commit_write instead,
    // in commit mode only.
    if (using_da0269())
        blanks(l.requisition_ref, 20);
    else
        put(l.requisition_ref, reference, 20);
    put(l.stock_unit_dp, r.stqtydp, 1);
    put(l.trans_unit_dp, r.qtydp, 1);
    put(l.unit_group, r.unit_group, 1);
    put(l.unit_operand, r.unit_conv, 1);
    l.unit_factor = r.unit_factor;
    l.cost_per_unit = 1.0;
    l.tran_orig_orderq = r.quantity;
    l.tran_order_qty = r.quantity;
    // Only the foreign prices may follow the order currency's decimals. The local cost always
    // keeps the value decimals from the settings.
    const int price_decimals = is_yes("POCURECDEC") ? currency_decimals : s.value_decimals;
    l.tran_exp_cost = unit_qty_apply3(r.net_st_unit_cost, s.value_decimals, r.unit_factor, r.unit_conv);
    l.tran_exp_fcost = unit_qty_apply3(r.net_st_foreign_cost, price_decimals, r.unit_factor, r.unit_conv);
    l.cost_price_u = l.tran_exp_fcost;
    put(l.level_of_detail, r.show_detail, 1);
    put(l.tran_code_1, r.analysis1, 10);
    put(l.tran_code_2, r.analysis2, 10);
    put(l.tran_code_3, r.analysis3, 10);
    char grn[4] = "";
    poreq_po_line_grn(r.line_type[0], std::string(field_text(r.product_code)).c_str(), grn);
    put(l.grn_required, grn, 1);
    // N arises only for a service line not marked for invoicing by quantity. Every other line type
    // gets Y, whatever inv_by_qty holds.
    l.log_inv_by_qty[0] = r.line_type[0] == 'S' && r.inv_by_qty != 'Y' ? 'N' : 'Y';
    l.new_rec_this_run[0] = 'Y';
    put(l.new_vat_code, r.line_vat_code, 3);
    put(l.goods_vat_ind, r.goods_vat_ind, 1);
    l.value_disc_flag[0] = r.discount_type[0] == 'V' ? 'Y' : ' ';
    put(l.discount_code, r.discount_code, 9);
    put(l.pricing_unit, r.unit_code, 6);
    // The pricing unit is the ordered unit itself, so the factor is a plain times 1. That is why
    // the costs per pricing unit and per ordered unit can be set equal.
    l.pricing_unit_op[0] = '*';
    l.pricing_unit_fact = 1.0;
    l.list_cost_stock_u = r.stock_unit_fcost;
    l.list_cost_price_u = unit_qty_apply3(r.stock_unit_fcost, price_decimals, r.unit_factor, r.unit_conv);
    // The list cost per ordered unit, as order entry keeps it: the print
    // takes the line's gross value and its discount from it.
    l.list_cost_tran_u = l.list_cost_price_u;

    if (using_da0361_da0370()) {
        put(lx.vat_account, rx.vat_account, 16);
        put(lx.debit_account, rx.debit_account, 16);
        put(lx.credit_account, rx.credit_account, 16);
        lx.vat_percent = rx.vat_percent;
        lx.non_rec_percent = rx.non_rec_percent;
        lx.vat_value = rx.vat_value;
        lx.non_recov_value = rx.non_recov_value;
    }
    if (using_da0512()) {
        put(lx.analysis_a, rx.product_group_a, 10);
        put(lx.analysis_b, rx.product_group_b, 10);
        put(lx.analysis_c, rx.product_group_c, 10);
        put(lx.analysis_d, rx.product_group_d, 10);
        put(lx.analysis_e, rx.product_group_e, 10);
        put(lx.analysis_f, rx.product_group_f, 10);
    }
    if (using_project("DA0596", 0)) {
        put(lx.drawing_number, stock.drawing_no, sizeof stock.drawing_no - 1);
        put(lx.revision_number, sx.revision, sizeof sx.revision - 1);
    }

    // A handle of 0 is how the caller says that the commitment file is not open. The null
    // reference outside commit mode tells po_commit_write that there is no requisition line to
    // name.
    if (using_da0269() && podetc_handle > 0) {
        if (po_commit_write(podetc_handle, l, commit_mode ? reference : nullptr) < 0) return 0;
    }
    FXMarkColumns(PODET_FILE, -1);
    FileWritex(PODET_FILE, 1, podet_handle, &l, &lx, 0, sizeof l, sizeof lx);
    if (errcode < 0) return 0;
    if (using_legal_paper_doc()) {
        podetl_row lp{};
        std::memcpy(lp.line_key, key, 14);
        char* raw = reinterpret_cast<char*>(&lp);
        put(lp.line_kind, rx.icms_line, 1);
        // These three fields are reached by offset, and each size includes its NUL: 18 plus 2 is
        // 20, 20 plus 2 is 22, and the text at 22 runs for 36 bytes.
        put(raw + 18, 2, rx.icms_tax_type, 1);
        put(raw + 20, 2, rx.ipi_tax_type, 1);
        put(raw + 22, 36, rx.nom_of_merchandise, 35);
        lp.ipi_value = rx.ipi_amount;
        lp.icms_value = rx.icms_amount;
        lp.icms_reduction = rx.icms_discount;
        lp.icms_rate = rx.icms_tax_rate;
        lp.ipi_rate = rx.ipi_tax_rate;
        lp.icms_red_rate = rx.icms_disc_rate;
        lp.kept_gross = rx.old_line_value;
        lp.kept_reference = rx.old_price;
        put(lp.kept_warehouse, rx.old_warehouse, 2);
        put(lp.kept_product, rx.old_product, 20);
        lp.discount = rx.line_discount;
        put(lp.gap_154, rx.use_code, 2);
        if (!lp_record_write(LP_WRITE_ADD, 1, &lp, LP_PO_LINE)) return 0;
    }
    if (using_da0403()) {
        // Only the order number is passed in, so the header is read back for the variance record.
        // If it cannot be read, the record is left out and the line still counts as created.
        pohead_row header{};
        if (po_order_read(number, &header))
            po_variance_order_add(l, header, s.value_decimals, l.tran_exp_cost, &lx);
    }
    ec_po_line_set(key, std::string(field_text(r.warehouse, 2)).c_str(), std::string(field_text(r.product_code)).c_str(),
                   r.line_type[0], r.weight);
    if (using_da0361()) {
        // A consolidated line can stem from several requisition lines, so their locations are
        // looked up through the location file. Otherwise the single reference is enough.
        if (using_da0682() && consolidation) {
            poreq_po_line_locations(l);
        } else {
            poreq_loc_update(reference, key);
        }
    }
    // Copies the ledger coding from the requisition line to the order line. A failure here fails
    // the line and with it the whole order.
    if (!ponl_codes_copy('R', reference, 'O', key)) return 0;

    return 1;
}

// Finds the location rows of a consolidated order line and points the requisition lines they name
// at that order line.
void poreq_po_line_locations(const podet_row& line) {
    char key[64];
    std::snprintf(key, sizeof key, "%-*.*s%04i%-*.*s%-*.*s%-*.*s%-*.*s", 10, 10,
                  std::string(field_text(line.order_no, 10)).c_str(),
                  std::atoi(std::string(field_text(line.order_line_no, 4)).c_str()), 2, 2,
                  std::string(field_text(line.warehouse)).c_str(), 20, 20, std::string(field_text(line.product)).c_str(),
                  10, 10, std::string(field_text(line.unit_code)).c_str(), 1, 1,
                  std::string(field_text(line.log_inv_by_qty)).c_str());
    // Kept apart because the reads write the key they found into their buffer, and the walk needs
    // the original to know where to stop.
    const std::string prefix(key, 47);
    const dbi_handle h(dbi_open((dir_of("POFILESDD") + "pobtloc.m").c_str(), 0, 0, 0));
    if (!h.ok()) return;
    const dbi_handle lines(dbi_open((dir_of("POFILESDD") + "poreqd.m").c_str(), 0, 0, 0));
    char order_key[16];
    std::memcpy(order_key, line.order_no, 14);
    order_key[14] = '\0';
    char row[256];
    int status = dbi_read(h.get(), DBI_EQUAL, key, 2, 0, row, sizeof row);
    // Only a missing key leads on to the next higher one. Any other error is turned into end of
    // file, so the loop does not start.
    if (status < 0 && status != MISSING) status = ENDFILE;
    if (status == MISSING) status = dbi_read(h.get(), DBI_NEXT, key, 2, 0, row, sizeof row);
    while (status >= 0) {
        // Key 2 of the rows begins with the 47 characters built above.
        char again[64];
        std::snprintf(again, sizeof again, "%s", prefix.c_str());
        char req_key[16];
        std::snprintf(req_key, sizeof req_key, "%-14.14s", row + POBTLOC_ROW_REQ_LINE_AT);
        poreqd_row r{};
        char k[16];
        std::snprintf(k, sizeof k, "%s", req_key);
        // The read only tests that the requisition line still exists; its contents are not used. A
        // dangling reference is reported and the walk goes on.
        if (!lines.ok() || dbi_read(lines.get(), DBI_EQUAL, k, 1, 0, &r, sizeof r) < 0)
            tell("loc_xref_error", req_key);
        else
            poreq_loc_update(req_key, order_key);
        status = dbi_read(h.get(), DBI_NEXT, again, 2, 0, row, sizeof row);
        if (status >= 0) {
            char now[64];
            std::snprintf(now, sizeof now, "%s", again);
            // The key that came back belongs to another order line once its first 47 characters
            // differ.
            if (std::strncmp(now, prefix.c_str(), 47) != 0) break;
        }
    }
}

// Sets the committed flag of one order under a row lock. Answers 1 when the row was rewritten, and
// 0 when it is missing, locked, deleted or could not be written.
int poreq_po_flag_set(const char* number, char flag) {
    app_context_scope app("po", "requisitions", 0);
    dbi_handle h(dbi_open((dir_of("POFILESDD") + "pohead.m").c_str(), 1, 0, 1));
    if (!h.ok()) return 0;
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s", number ? number : "");
    pohead_row o{};
    const int status = read_locked(h.get(), key, &o, sizeof o, "pop_record_locked", "order_locked");
    // Status 9 is handled like a missing row, with the same message. A lock that was not obtained
    // gets no message here, as the clerk has already met the waiting popup.
    if (status < 0 || o.status[0] == '9') {
        if (status != LOCKED) tell("pop_record_deleted", key);
        // The row was read and locked before being turned down, so the lock must be released on
        // this path too.
        if (status >= 0) dbi_unlock(h.get(), 0);
        return 0;
    }
    o.committed[0] = flag;
    o.committed[1] = '\0';
    const int written = dbi_rewrt(h.get(), &o, sizeof o, 0);
    // The lock is released and the file closed before any message, so no other clerk waits while
    // this one reads it.
    dbi_unlock(h.get(), 0);
    h.reset();
    if (written < 0) {
        tell("order_write_failed", key, written);
        return 0;
    }
    return 1;
}

// The result points to a static buffer that the next call overwrites, so copy it if it must last.
// It is never null: an empty string means that no order was made. first_line and stock_failed may
// both be null.
const char* poreq_po_create(const poreq_row& req, int commit_mode, int* first_line, poreq_x& req_x, int consolidation,
                            int* stock_failed) {
    static char number[PO_NUMBER_LEN + 1];
    number[0] = '\0';
    app_context_scope app("po", "requisitions", 0);
    const po_settings& s = *po_settings_load();
    // Stands for no line yet, and remains if the requisition yields no order line.
    if (first_line && using_da0269()) *first_line = -1;
    const bool deferred = using_da0651() != 0;
    // stock_failed is touched only when stock changes are deferred; otherwise the caller's value
    // stays as it was.
    if (deferred && stock_failed) *stock_failed = 0;
    const std::string po_dir = dir_of("POFILESDD");
    dbi_handle heads(dbi_open((po_dir + "pohead.m").c_str(), 1, 0, 1));
    if (!heads.ok()) {
        tell("order_write_failed", "", heads.get());
        return number;
    }
    dbi_transaction tx;
    // Gives up the order: nothing of it is kept, the caller's transaction
    // included. The clerk is told why once it is rolled back, so that no
    // write waits on his answer.
    auto give_up = [&](const char* message = nullptr, const std::string& what = "", int status = 0) -> const char* {
        tx.abort();
        number[0] = '\0';
        if (message) tell(message, what, status);
        return number;
    };

    char order[PO_NUMBER_LEN + 1];
    // A requisition may already name its order. If that order exists the lines are added to it,
    // and if not, the header is created under the given number.
    if (!trim(field_text(req.purchase_order)).empty()) {
        std::snprintf(order, sizeof order, "%-10.10s", req.purchase_order);
    } else if (!po_number_next_company(std::string(field_text(req.pl_company)).c_str(), order, heads.get())) {
        return give_up("pop_numbers_used");
    }
    pohead_row o{};
    // The order is looked for first and created only when missing, then read again so that o holds
    // the stored row under lock. The lock is kept until all lines are in, which stops a second run
    // of this method from numbering lines on the same order meanwhile.
    int status = read_locked(heads.get(), order, &o, sizeof o, "pop_record_locked", "order_locked");
    if (status == MISSING) {
        if (!poreq_po_header_create(heads.get(), order, req, req_x, consolidation)) {
            return give_up("create_failed", order);
        }
        status = read_locked(heads.get(), order, &o, sizeof o, "pop_record_locked", "order_locked");
    }
    if (status < 0) {
        // A lock that was given up passes no message, so the order is rolled back silently.
        return give_up(status != LOCKED ? "order_write_failed" : nullptr, order, status);
    }
    if (o.status[0] == '9') {
        return give_up("pop_record_deleted", order);
    }
    // An order that has no requisition number takes this one. An order that has one keeps it when
    // further requisitions are added.
    if (trim(field_text(o.req_number)).empty()) {
        put(o.req_number, req.requisition_number, 10);
        if (dbi_rewrt(heads.get(), &o, sizeof o, 0) < 0) {
            return give_up("order_write_failed", order, errcode);
        }
    }

    const bool stock_on = s.st_installed == 'Y';
    dbi_handle lines(dbi_open((po_dir + "poreqd.m").c_str(), 0, 0, 0));
    dbi_handle details(dbi_open((po_dir + "podet.m").c_str(), 1, 0, 1));
    // The -1 stands for a file that is not open, so later ok() tests skip the steps that need it.
    dbi_handle stock_table(stock_on ? dbi_open((dir_of("STFILESDD") + "stock.m").c_str(), 1, 0, 1) : -1);
    dbi_handle services(dbi_open((po_dir + "poserv.m").c_str(), 0, 0, 0));
    dbi_handle commits(using_da0269() ? dbi_open((po_dir + "podetc.m").c_str(), 1, 0, 1) : -1);
    // Without these two files no line can be read or written. Commitments are optional: if that
    // file is not open, 0 is handed on in place of its handle.
    if (!lines.ok() || !details.ok()) {
        return give_up("order_write_failed", order, lines.ok() ? details.get() : lines.get());
    }
    const int decimals = order_decimals(o);
    // Taken from the stored order, so lines added to an existing order follow that order's date
    // rather than the requisition's. Text that is no date gives 0.
    const long order_day = std::max(0L, datchk(std::string(trim(field_text(o.required_date)))));
    // From here on every way out in deferred mode has to call updlist_free.
    if (deferred) updlist_create();

    const std::string req_no(field_text(req.requisition_number, POREQ_NUMBER_LEN));
    const int last = poreq_line_next_number(lines.get(), req_no.c_str()) - 1;
    for (int n = 1; n <= last; ++n) {
        char key[POREQD_KEY_LEN + 1];
        std::snprintf(key, sizeof key, "%-10.10s%04u", req_no.c_str(), static_cast<unsigned>(n) % 10000u);
        poreqd_row r{};
        poreqd_x rx{};
        FXMarkColumns(POREQD_FILE, -1);
        if (!FileReadx(POREQD_FILE, 1, lines.get(), 'D', 1, key, 0, &r, &rx, 0, sizeof r, sizeof rx)) continue;
        stock_row st{};
        stock_x sx{};
        if (r.line_type[0] == 'P' && stock_on && stock_table.ok()) {
            const std::string stock_key =
                std::string(field_text(r.warehouse, 2)) + std::string(field_text(r.product_code));
            char k[64];
            std::snprintf(k, sizeof k, "%s", stock_key.c_str());
            // Deferred mode reads the stock row without a lock and only queues the quantity.
            // Otherwise the row is locked, raised and rewritten at once. A missing stock row is no
            // error in either mode: the line is still ordered, with an empty stock record.
            if (deferred) {
                if (dbi_read(stock_table.get(), DBI_EQUAL, k, 1, 0, &st, sizeof st) >= 0)
                    updlist_add_stock(&st, 0, r.stock_quantity, 0, std::atoi(std::string(field_text(r.stqtydp)).c_str()));
            } else {
                const int got = read_locked(stock_table.get(), stock_key, &st, sizeof st, "stock_locked", "stock_row_locked");
                if (got >= 0) {
                    st.on_order_qty += r.stock_quantity;
                    const int written = dbi_rewrt(stock_table.get(), &st, sizeof st, 0);
                    dbi_unlock(stock_table.get(), 0);
                    if (written < 0) {
                        return give_up("order_write_failed", order, written);
                    }
                } else if (got != MISSING) {
                    return give_up("order_write_failed", order, got);
                }
            }
        }
        // Such a line gets no order line. Order lines take their own next number, so skipping it
        // leaves no gap in the order.
        if (std::string(field_text(r.warehouse, 2)) == "dr") continue;
        // A line without a date of its own is due when the order is.
        if (r.date_required <= 0) r.date_required = static_cast<int32_t>(order_day);
        if (!poreq_po_line_create(commits.ok() ? commits.get() : 0, details.get(), order, r, commit_mode, first_line, rx,
                                  st, sx, decimals, consolidation)) {
            // Saved first, because freeing the list or rolling back may change errcode before it
            // is reported.
            const int failed = errcode;
            if (deferred) updlist_free();
            return give_up("order_write_failed", order, failed);
        }
    }
    if (deferred) {
        // The queued stock changes go in only after all lines have been written. Any result but 0
        // gives up the whole order, and stock_failed lets the caller tell this cause from the
        // others.
        const int applied = updlist_apply();
        updlist_free();
        if (applied != 0) {
            if (stock_failed) *stock_failed = 1;
            return give_up("stock_update_failed", order);
        }
    }
    if (using_da0552()) pbom_order_relink(req_no.c_str(), order);
    dbi_unlock(heads.get(), 0);
    if (tx.commit() < 0) {
        tell("order_write_failed", order, DBI_ERROR);
        number[0] = '\0';
        return number;
    }
    // Filled only after the commit has succeeded, so a number that is not empty means the order is
    // stored.
    std::snprintf(number, sizeof number, "%s", order);
    return number;
}
