/*
 * Turns works order operations marked for subcontracting into purchase orders. A run first selects
 * the operations into a temporary work table keyed by supplier and operation, then orders them row
 * by row, and last prints from the same table what was ordered and what failed. Each operation is
 * ordered in a transaction of its own that writes the header and line and marks the operation, so
 * one failure leaves the others standing. The work row carries the outcome from one step to the
 * next, and the row before it decides whether an operation joins the order just made. The key
 * order of the work table matters for this, since it brings a supplier's operations together.
 */
#include "common/works_orders/subcontract_orders/subcontract_orders.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "common/ledgers/currencies/currencies.h"
#include "common/ledgers/currencies/currency_rate.h"
#include "common/purchasing/po_numbers/po_numbers.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "platform/screen/screen.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/record_services.h"
#include "tables/common_browses.h"
#include "tables/extensions_projects_works.h"
#include "tables/purchase_orders.h"
#include "tables/stock_code_lookups.h"
#include "tables/works_routes.h"

namespace {

constexpr int FILE_PLSUPP = 19;
constexpr int FILE_POSERV = 22;
constexpr int FILE_PODET = 47;
constexpr int FILE_POHEAD = 48;
constexpr int FILE_WSWOP = 467;
constexpr int FILE_BMWOHPR = 838;
constexpr int FILE_WSSCWOP = 854;
constexpr int FILE_SCSUPP = 856;

// The places of the supplier's fields that the order takes and its table
// does not name: three codes and a code of 10.
constexpr size_t SUPP_CODES[3] = {380, 392, 404};
constexpr size_t SUPP_CODE_4 = 477;

std::string text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

bool blank(const char* field, size_t width) { return trim(field_text(field, width)).empty(); }

// A table of the catalogue opened by its path, for this call alone.
int open_file(int file, bool writable) {
    const char* dirkey = FileKeyDir(file);
    if (!dirkey || !*dirkey) return DBI_ERROR;
    const std::string path = buildpath(dirkey, FileName(file));
    if (path.empty()) return DBI_ERROR;
    return dbi_open(path.c_str(), writable ? 1 : 0, 0, writable ? 1 : 0);
}

// Reads the row of key (by key 1) into row; false when missing.
template <class Row>
bool read_row(int handle, const char* key, size_t key_length, Row* row) {
    // A table that failed to open reads as a missing row. Callers pass a zeroed row and often
    // ignore the result, so what they take from a missing record comes out blank or zero.
    if (handle < 0) return false;
    char k[RECORD_KEY_MAX + 1] = {};
    // The precision stops the copy at key_length, so a key may be a fixed-width field without a
    // terminator or the front part of a longer one.
    std::snprintf(k, sizeof k, "%.*s", static_cast<int>(key_length), key);
    return dbi_read(handle, DBI_EQUAL, k, 1, 0, row, sizeof *row) >= 0;
}

// A wait for a held row: a clerk waits on; a run without one gives up after
// about a minute with the key on the run log.
row_lock_policy held_row_policy(const std::string& key) {
    row_lock_policy policy;
    policy.clerk_waits = true;
    policy.give_up = [key] { runlog_write(fmsg("scop_locked", key)); };
    return policy;
}

// A locked read of key by key 1, waited for as held_row_policy.
int read_locked(int handle, const char* key, size_t key_length, void* row, int length) {
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%.*s", static_cast<int>(key_length), key);
    return wait_for_row_lock(handle, DBI_EQUAL, k, 1, row, length, held_row_policy(std::string(rtrim(std::string_view(k)))));
}

void put(char* field, size_t width, std::string_view value) { field_set(field, width, value); }

std::string blanks(size_t n) { return std::string(n, ' '); }

// Right-aligned in ten places with two decimals: 12.5 becomes five blanks and "12.50". A longer
// number widens the text and is not cut to ten.
std::string price_text(double v) {
    char out[32];
    std::snprintf(out, sizeof out, "%10.2lf", v);
    return out;
}

// A flag, service, date or method printed as a single blank when empty.
std::string or_blank(const char* field, size_t width) {
    const std::string t = text(field, width);
    return t.empty() ? " " : t;
}

// The order's currency: its code, rate and operator.
struct order_currency {
    std::string code;
    double rate = 1;
    char op = '/';
};

// Looks for the rate of today's period first and falls back on the currency's own record. A
// supplier without a currency keeps rate 1 and '/', which leaves amounts unchanged in to_base.
order_currency currency_of(const plsupp_row& supplier) {
    order_currency c;
    c.code = text(supplier.currency, sizeof supplier.currency);
    if (c.code.empty()) return c;
    char year[32] = "", type[32] = "", base[32] = "", period[32] = "";
    {
        // The settings are read in a block of their own so that the handle is closed before the
        // rate lookup. If the table does not open, the lookup runs with empty settings.
        dbi_handle sysdir(dbi_open("sysdir.m", 0, 0, 0));
        if (sysdir.ok()) pl_currency_settings(sysdir.get(), year, type, base, period);
    }
    const std::string day = datconv(today());
    const int found = currency_period_rate(c.code.c_str(), year, base, type, period, day.c_str(), "");
    if (found == 0 || found == -2) {
        c.rate = curr_rate_now.rate;
        // Any operator but '/' is taken as multiplication, so to_base has just two cases to
        // handle.
        c.op = curr_rate_now.operator_ == '/' ? '/' : '*';
        return c;
    }
    fpopmsg("rate_missing", c.code);
    // Without a rate for the day the currency's own record gives it.
    currency_rec record{};
    char code[4];
    field_set(code, c.code);
    if (currency_read(FileOpen(FILE_CENCUR, 0), code, &record)) {
        // A rate of zero or less in the record is passed over and the rate stays 1, while the
        // operator is still taken from the record.
        if (record.further_number > 0) c.rate = record.further_number;
        c.op = record.operator_[0] == '/' ? '/' : '*';
    }
    return c;
}

// With rate 1.25 an amount of 100 becomes 80 under '/' and 125 under '*'. A zero rate gives 0 and
// so never divides by zero. new_line puts the results into the line's foreign cost fields.
double to_base(double value, const order_currency& c) {
    if (c.rate == 0) return 0;
    return c.op == '/' ? value / c.rate : value * c.rate;
}

// The six address lines of the next operation's subcontractor when that
// operation belongs to the same works order, else none (all blank).
void next_operation_address(int operations, const wsscwop_row& op, int subcontractors, pohead_row& head) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%.14s", op.op_key);
    wsscwop_row next{};
    // This read only sets the position from which DBI_NEXT goes on, so no row is fetched and a
    // missing key is accepted; another error gives up and leaves the address lines as they were.
    if (dbi_read(operations, DBI_EQUAL, key, 1, 0, nullptr, 0) < 0 && errcode != MISSING) return;
    if (dbi_read(operations, DBI_NEXT, key, 1, 0, &next, sizeof next) < 0) return;
    // The first ten characters of the operation key are the works order number. When they differ,
    // op was the last operation of its order and there is nowhere further to send the goods.
    if (std::memcmp(next.op_key, op.op_key, 10) != 0) return;
    scsupp_row s{};
    if (!read_row(subcontractors, next.subcontractor, 8, &s)) return;
    char* lines[6] = {head.del_address_1, head.del_address_2, head.del_address_3,
                      head.del_address_4, head.del_address_5, head.del_address_6};
    const char* from[6] = {s.address_1, s.address_2, s.address_3, s.address_4, s.address_5, s.address_6};
    for (int i = 0; i < 6; ++i) put(lines[i], 34, text(from[i], 34));
}

void new_header(pohead_row& head, const char* number, const wsscwop_row& op, const scsupp_row& sub,
                const plsupp_row& supplier, const order_currency& c) {
    // The row is zeroed first, so a field not set below, such as the delivery address, stays
    // empty. The caller fills the delivery address afterwards where one is wanted.
    head = pohead_row{};
    // The supplier row is also read as bytes, because the codes taken from it below are known only
    // by their offsets.
    const char* raw = reinterpret_cast<const char*>(&supplier);
    put(head.order_no, sizeof head.order_no, number);
    put(head.order_date, sizeof head.order_date, datconv(today()));
    put(head.required_date, sizeof head.required_date, text(op.return_date, sizeof op.return_date));
    put(head.status_date, sizeof head.status_date, "");
    put(head.reference, sizeof head.reference, text(op.reference, sizeof op.reference));
    put(head.supplier_no, sizeof head.supplier_no, text(op.subcontractor, 8));
    put(head.order_alpha, sizeof head.order_alpha, text(sub.alpha, 8));
    // The order's own address comes from the purchase ledger supplier, while the name code above
    // comes from the subcontractor record; both are looked up with the same supplier code.
    char* addresses[5] = {head.address_1, head.address_2, head.address_3, head.address_4, head.address_5};
    const char* from[5] = {supplier.address1, supplier.address2, supplier.address3, supplier.address4,
                           supplier.address5};
    for (int i = 0; i < 5; ++i) put(addresses[i], 34, text(from[i], 33));
    put(head.currency_code, sizeof head.currency_code, c.code);
    head.exchange_rate = c.rate;
    put(head.reserved_270, sizeof head.reserved_270, "W/Order   ");
    put(head.mrp_flag, sizeof head.mrp_flag, "N");
    put(head.mrp_firm_planned, sizeof head.mrp_firm_planned, "N");
    put(head.pl_company, sizeof head.pl_company, std::string(_wdname).substr(0, 8));
    char* codes[3] = {head.tran_code_1, head.tran_code_2, head.tran_code_3};
    for (int i = 0; i < 3; ++i) put(codes[i], 11, rtrim(field_text(raw + SUPP_CODES[i], 10)));
    put(head.supp_vat_code, sizeof head.supp_vat_code, rtrim(field_text(raw + SUPP_CODE_4, 10)));
    put(head.status, sizeof head.status, " ");
    put(head.hold, sizeof head.hold, " ");
    put(head.nl_company, sizeof head.nl_company, blanks(16));
    put(head.committed, sizeof head.committed, " ");
    put(head.comm_year, sizeof head.comm_year, " ");
    for (char* f : {head.req_number, head.last_amend_req, head.paper_no, head.memo_1, head.memo_2})
        put(f, 11, blanks(10));
    for (char* f : {head.req_id, head.reserved_427, head.reserved_436, head.buyer_id}) put(f, 9, blanks(8));
    put(head.price_list, sizeof head.price_list, blanks(3));
    put(head.discount_code, sizeof head.discount_code, blanks(4));
}

// The next line number under the order: one above the highest there.
int next_line_number(int lines, const char* order) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-10.10s", order);
    int highest = 0;
    podet_row l{};
    // The key holds the order number alone, so the read serves to place the handle before the
    // order's first line and its result is not needed. The loop then takes lines until the order
    // number changes.
    dbi_read(lines, DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (dbi_read(lines, DBI_NEXT, key, 1, 0, &l, sizeof l) >= 0 && std::memcmp(l.order_no, order, 10) == 0) {
        const int n = std::atoi(std::string(field_text(l.order_line_no, 4)).c_str());
        if (n > highest) highest = n;
    }
    return highest + 1;
}

void new_line(podet_row& line, const char* order, int number, const wsscwop_row& op, const wswop_row& route,
              const poserv_row& service, const plsupp_row& supplier, const order_currency& c) {
    line = podet_row{};
    const char* srv = reinterpret_cast<const char*>(&service);
    const char* raw = reinterpret_cast<const char*>(&supplier);
    char number_text[16];
    std::snprintf(number_text, sizeof number_text, "%4d", number);
    // Copied by exact width, without a terminator: order number and line number together make up
    // the 14 character key by which the line is read back.
    std::memcpy(line.order_no, order, 10);
    std::memcpy(line.order_line_no, number_text, 4);
    put(line.line_type, sizeof line.line_type, "M");
    // The service takes the place of a product on the line, with its descriptions and unit.
    put(line.product, sizeof line.product, text(service.service, 21));
    put(line.description, sizeof line.description, text(srv + 22, 21));
    put(line.long_description, sizeof line.long_description, text(srv + 44, 41));
    put(line.unit_code, sizeof line.unit_code, text(service.unit, 11));
    put(line.nl_category, sizeof line.nl_category, text(srv + 98, 3));
    put(line.date_required, sizeof line.date_required, text(op.return_date, sizeof op.return_date));
    // A fixed price covers the whole operation, so it is ordered as a quantity of 1: a fixed price
    // of 250 gives a total of 250 whatever the route quantity. Otherwise the unit price applies to
    // the route quantity, so 2.50 for 40 gives 100.
    const bool fixed = op.price_method == 'F';
    const double quantity = fixed ? 1 : route.quantity;
    const double price = fixed ? op.fixed_price : op.unit_price;
    line.qty_ordered = quantity;
    line.local_expect_cost = price;
    line.local_total_expect = price * quantity;
    line.foreign_exp_cost = to_base(price, c);
    line.foreign_total_exp = to_base(price * quantity, c);
    put(line.mrp_flag, sizeof line.mrp_flag, "N");
    line.orig_qty = quantity;
    line.tran_order_qty = quantity;
    const char* valdec = syskey_get("STVALDEC", "00");
    // Only the first character of the setting is used, and "2" stands in when the setting is
    // absent or empty.
    const std::string dp(1, valdec && *valdec ? valdec[0] : '2');
    put(line.stock_unit_dp, sizeof line.stock_unit_dp, dp);
    put(line.trans_unit_dp, sizeof line.trans_unit_dp, dp);
    put(line.unit_operand, sizeof line.unit_operand, "*");
    put(line.pricing_unit_op, sizeof line.pricing_unit_op, "*");
    // Factors of 1 with multiplication make the stock, transaction and pricing units equal, which
    // is why one price can fill all the cost fields below.
    line.unit_factor = 1;
    line.pricing_unit_fact = 1;
    line.cost_per_unit = price;
    line.tran_exp_cost = price;
    line.tran_exp_fcost = price;
    line.list_cost_stock_u = price;
    line.list_cost_tran_u = price;
    line.list_cost_price_u = price;
    line.cost_price_u = price;
    put(line.new_rec_this_run, sizeof line.new_rec_this_run, "Y");
    put(line.value_disc_flag, sizeof line.value_disc_flag, "Y");
    char* codes[3] = {line.tran_code_1, line.tran_code_2, line.tran_code_3};
    for (int i = 0; i < 3; ++i) put(codes[i], 11, rtrim(field_text(raw + SUPP_CODES[i], 10)));
    // An empty flag byte is stored as a blank, here and for the other single-character flags taken
    // from the service row.
    put(line.grn_required, sizeof line.grn_required, std::string(1, srv[205] ? srv[205] : ' '));
    put(line.log_inv_by_qty, sizeof line.log_inv_by_qty, std::string(1, srv[196] ? srv[196] : ' '));
    put(line.new_vat_code, sizeof line.new_vat_code, rtrim(field_text(srv + 273, 3)));
    put(line.goods_vat_ind, sizeof line.goods_vat_ind, std::string(1, srv[281] ? srv[281] : ' '));
    put(line.pricing_unit, sizeof line.pricing_unit, text(service.unit, 6));
}

// The tables of one ordering, closed on every way out.
struct order_tables {
    // The operations, headers and lines are opened for writing; the tables below are only looked
    // up in.
    dbi_handle operations{open_file(FILE_WSSCWOP, true)};
    dbi_handle heads{open_file(FILE_POHEAD, true)};
    dbi_handle lines{open_file(FILE_PODET, true)};
    dbi_handle route{open_file(FILE_WSWOP, false)};
    dbi_handle suppliers{open_file(FILE_PLSUPP, false)};
    dbi_handle services{open_file(FILE_POSERV, false)};
    dbi_handle subcontractors{open_file(FILE_SCSUPP, false)};
};

// Orders the operation of row inside the caller's transaction: the state
// the row takes. The header goes into head (its number into number).
char order_in_transaction(order_tables& t, sc_work_row& row, const sc_work_row& previous) {
    wsscwop_row op{};
    // The work row's key is the supplier in 8 places followed by the operation key in 14, so the
    // operation starts at offset 8. The row is held from here until its rewrite, so that the test
    // of its ordered flag still holds when the flag is set.
    if (read_locked(t.operations.get(), row.key + 8, 14, &op, sizeof op) < 0) return SC_NOT_WRITTEN;
    // Another run may have ordered it since the selection.
    if (op.ordered[0] == 'Y') return SC_NOT_WRITTEN;
    wswop_row route{};
    read_row(t.route.get(), op.op_key, 14, &route);
    scsupp_row sub{};
    read_row(t.subcontractors.get(), op.subcontractor, 8, &sub);
    plsupp_row supplier{};
    read_row(t.suppliers.get(), op.subcontractor, 8, &supplier);
    // Tested before the lookup so that an operation without a service is reported with a different
    // reason from one whose service does not exist.
    if (blank(op.service, sizeof op.service)) return SC_BLANK_SERVICE;
    poserv_row service{};
    if (read_locked(t.services.get(), op.service, 20, &service, sizeof service) < 0) return SC_NO_SERVICE;
    // The service is only copied from, so its lock is given back at once and does not keep others
    // waiting while the order is written.
    dbi_unlock(t.services.get(), 0);

    const order_currency c = currency_of(supplier);
    pohead_row head{};
    // An operation joins the order of the row before it when the supplier is the same, that row's
    // delivery letter is S and that row was ordered. With letters S, R, S for one supplier, the
    // second row joins the first one's order, and the third starts a new order because the letter
    // before it is R. If the second fails, its number is blank and the third starts a new order
    // for that reason.
    const bool extend = std::memcmp(previous.key, row.key, 8) == 0 && previous.delivery[0] == 'S' &&
                        !blank(previous.po_number, 10);
    if (extend) {
        if (read_locked(t.heads.get(), previous.po_number, 10, &head, sizeof head) < 0) return SC_NOT_WRITTEN;
    } else {
        char number[PO_NUMBER_LEN + 1] = {};
        if (!po_number_next_company("", number, t.heads.get())) return SC_NOT_WRITTEN;
        new_header(head, number, op, sub, supplier, c);
        // Letters R and S leave the header's delivery address empty; with another letter the goods
        // go on to whoever does the next operation. That lookup moves the operations handle off
        // the current row.
        if (op.delivery_letter[0] != 'R' && op.delivery_letter[0] != 'S')
            next_operation_address(t.operations.get(), op, t.subcontractors.get(), head);
        // The operation's own read stays the current row of its handle.
        if (read_locked(t.operations.get(), row.key + 8, 14, &op, sizeof op) < 0) return SC_NOT_WRITTEN;
    }
    char* addresses[6] = {op.address_1, op.address_2, op.address_3, op.address_4, op.address_5, op.address_6};
    const char* from[6] = {sub.address_1, sub.address_2, sub.address_3, sub.address_4, sub.address_5, sub.address_6};
    bool none = true;
    // The subcontractor's address is filled in only when all six lines are blank. An address that
    // is partly filled in stays as it is, so lines of two addresses are never mixed.
    for (char* a : addresses) none = none && blank(a, 34);
    if (none)
        for (int i = 0; i < 6; ++i) put(addresses[i], 34, text(from[i], 34));

    podet_row line{};
    // Counted from the lines already in the table, which include those that earlier rows of this
    // run added to the same order.
    const int number = next_line_number(t.lines.get(), head.order_no);
    if (number > 9999) return SC_NOT_WRITTEN;  // a line number has four places
    new_line(line, head.order_no, number, op, route, service, supplier, c);
    const int head_status = extend ? dbi_rewrt(t.heads.get(), &head, sizeof head, 0)
                                   : dbi_write(t.heads.get(), &head, sizeof head, 0);
    if (head_status < 0) return SC_NOT_WRITTEN;
    if (dbi_write(t.lines.get(), &line, sizeof line, 0) < 0) return SC_NOT_WRITTEN;
    // The operation is marked only after header and line are written, and takes their numbers as
    // its link to the order. A failure from here on still undoes all three, since the caller
    // aborts on any state but SC_ORDERED.
    put(op.ordered, sizeof op.ordered, "Y");
    put(op.po_number, sizeof op.po_number, std::string_view(head.order_no, 10));
    char line_text[16];
    std::snprintf(line_text, sizeof line_text, "%4d", number);
    put(op.po_line, sizeof op.po_line, line_text);
    if (dbi_rewrt(t.operations.get(), &op, sizeof op, 0) < 0) return SC_NOT_WRITTEN;
    // The work row gets the number only at the very end, so on an earlier return it still holds
    // the blanks given at selection.
    std::memcpy(row.po_number, head.order_no, 10);
    row.po_number[10] = '\0';
    std::memcpy(row.po_line, line_text, 4);
    return SC_ORDERED;
}

// ---------------------------------------------------------------- the run

struct sc_run {
    // "SC" shows running counts and a printing notice on the screen; "WO" leaves out the printed
    // lists.
    std::string caller;
    std::string work_path;
    dbi_handle work;
    long operations_read = 0;
    // Counts purchase orders, whereas ordered below counts the operations placed on them; several
    // operations can share one order.
    long orders = 0;
    long ordered = 0;
    long refused = 0;
};

// The field name also names the message that formats the count, so the two must be kept the same.
void show_count(const sc_run& r, const char* field, long n) {
    if (r.caller != "SC") return;
    putfield("details", field, fmsg(field, n));
    flushscr();
}

// Both ends are included and a blank end is open. The comparison is by characters, not by number,
// so "10" comes before "9".
bool in_range(std::string_view value, std::string_view from, std::string_view to) {
    if (!trim(from).empty() && value < trim(from)) return false;
    if (!trim(to).empty() && value > trim(to)) return false;
    return true;
}

// The selection of the operations into the work table. True when an
// operation in the ranges could not be ordered.
bool select_operations(sc_run& r, const char* order_from, const char* order_to, const char* supplier_from,
                       const char* supplier_to, const char* date_from, const char* date_to,
                       const char* project_from, const char* project_to) {
    dbi_handle operations(open_file(FILE_WSSCWOP, false));
    dbi_handle projects(open_file(FILE_BMWOHPR, false));
    if (!operations.ok()) return false;
    // Project limits are looked at only with the project system installed; without it they have no
    // effect.
    const bool projects_on = trim(syskey_get("PR_INSTAL", "01") ? syskey_get("PR_INSTAL", "01") : "") == "YES";
    const long from_day = trim(date_from).empty() ? 0 : datchk(date_from);
    const long to_day = trim(date_to).empty() ? 0 : datchk(date_to);
    const std::string order_end(trim(order_to ? order_to : ""));
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", std::string(trim(order_from ? order_from : "")).c_str());
    bool refused = false;
    wsscwop_row op{};
    // The start need not exist: when the exact read fails, the next key after it is taken. An
    // empty start therefore begins at the first operation.
    if (dbi_read(operations.get(), DBI_EQUAL, key, 1, 0, &op, sizeof op) < 0) {
        if (dbi_read(operations.get(), DBI_NEXT, key, 1, 0, &op, sizeof op) < 0) return false;
    }
    // A continue in this loop goes to the read in its closing condition, so a skipped operation
    // still moves the scan forward.
    do {
        ++r.operations_read;
        show_count(r, "count_wo", r.operations_read);
        const std::string order(rtrim(field_text(op.op_key, 10)));
        // The operations come in order number sequence, so the first one past the end finishes the
        // scan. It has already been counted as read by then.
        if (!order_end.empty() && order > order_end) break;
        if (op.to_order[0] != 'Y' || op.ordered[0] == 'Y' || blank(op.subcontractor, 8)) continue;
        const long day = datchk(field_text(op.op_date, sizeof op.op_date));
        // A limit of zero means no limit on that side; both limits are themselves included.
        if ((from_day > 0 && day < from_day) || (to_day > 0 && day > to_day)) continue;
        if (projects_on) {
            bmwohpr_row p{};
            // An operation whose works order has no project row passes whatever the project limits
            // are.
            if (read_row(projects.get(), op.op_key, 10, &p) &&
                !sc_project_in_range(text(p.project, 20).c_str(), project_from, project_to))
                continue;
        }
        if (!in_range(text(op.subcontractor, 8), supplier_from ? supplier_from : "", supplier_to ? supplier_to : ""))
            continue;
        // Asked last on purpose: a refusal writes to the log, and only operations inside all the
        // ranges should appear there.
        if (!sc_operation_orderable(op)) {
            refused = true;
            continue;
        }
        sc_work_row w{};
        char k[32];
        // Both parts are padded to full width, so supplier "AB12" is followed by four blanks
        // before the operation key. The 22 characters match the key that sc_orders_create gives
        // the table, and the padding keeps the operation at offset 8.
        std::snprintf(k, sizeof k, "%-8.8s%-14.14s", std::string(field_text(op.subcontractor, 8)).c_str(),
                      std::string(field_text(op.op_key, 14)).c_str());
        std::memcpy(w.key, k, 22);
        w.delivery[0] = op.delivery_letter[0];
        // A blank number means no order yet, which order_in_transaction tests before it extends
        // the order of the previous row.
        std::memset(w.po_number, ' ', 10);
        w.state[0] = SC_SELECTED;
        // A failed write is logged and the run goes on; the operation is not marked, so a later
        // run can pick it up.
        if (dbi_write(r.work.get(), &w, sizeof w, 0) < 0) runlog_write(fmsg("work_write_failed", errcode));
    } while (dbi_read(operations.get(), DBI_NEXT, key, 1, 0, &op, sizeof op) >= 0);
    return refused;
}

void order_operations(sc_run& r) {
    char key[RECORD_KEY_MAX + 1] = {};
    // Zeroed for the first row, so there is no order to extend and the first one ordered gets a
    // new header.
    sc_work_row previous{};
    sc_work_row row{};
    int status = dbi_read(r.work.get(), DBI_FIRST, key, 1, 1, &row, sizeof row);
    while (status >= 0) {
        sc_order_operation(row, previous);
        // The outcome must be stored in the work table because print_rows reads it from there and
        // not from memory.
        if (dbi_rewrt(r.work.get(), &row, sizeof row, 0) < 0) runlog_write(fmsg("work_write_failed", errcode));
        // Operations on one order follow each other, so an order is counted when its number
        // differs from the row before: numbers A, A, B count as 2.
        if (row.state[0] == SC_ORDERED && std::memcmp(row.po_number, previous.po_number, 10) != 0) {
            ++r.orders;
            show_count(r, "count_po", r.orders);
        }
        // Taken over after a failure too. Its blank number then stops the next row from joining an
        // order made before the failed one.
        previous = row;
        status = dbi_read(r.work.get(), DBI_NEXT, key, 1, 1, &row, sizeof row);
    }
    show_count(r, "count_po", r.orders);
}

void print_rows(sc_run& r) {
    dbi_handle operations(open_file(FILE_WSSCWOP, false));
    dbi_handle lines(open_file(FILE_PODET, false));
    dbi_handle subcontractors(open_file(FILE_SCSUPP, false));
    dbi_handle services(open_file(FILE_POSERV, false));
    int job = 0;
    spoolopn(4, getprog(), nullptr, &job);
    // Without a print job the lists are left out, but the orders are already committed by this
    // time and stay.
    if (job < 0) return;
    const bool screen = r.caller == "SC";
    if (screen) fkeys(fmsg("printing_in_progress"));
    useprint("print_form");
    printtxt("header");
    long printed = 0;
    char key[RECORD_KEY_MAX + 1] = {};
    sc_work_row row{};
    for (int s = dbi_read(r.work.get(), DBI_FIRST, key, 1, 0, &row, sizeof row); s >= 0;
         s = dbi_read(r.work.get(), DBI_NEXT, key, 1, 0, &row, sizeof row)) {
        if (row.state[0] != SC_ORDERED) continue;
        wsscwop_row op{};
        read_row(operations.get(), row.key + 8, 14, &op);
        char line_key[32];
        // Ten places of order number and four of line number, the key form in which new_line
        // stored the line.
        std::snprintf(line_key, sizeof line_key, "%-10.10s%-4.4s", row.po_number, row.po_line);
        podet_row line{};
        read_row(lines.get(), line_key, 14, &line);
        scsupp_row sub{};
        read_row(subcontractors.get(), row.key, 8, &sub);
        poserv_row service{};
        read_row(services.get(), op.service, 20, &service);
        printfld("detail", "wokey", text(op.op_key, 14), "sukey", text(row.key, 8), "sualpha", text(sub.alpha, 8),
                 "suname", text(sub.name, 32), "phorn", text(row.po_number, 10), "pdline", text(row.po_line, 4),
                 "psvkey", text(service.service, 20), "psvdesc", text(service.description, 21));
        ++printed;
    }
    char count[24];
    std::snprintf(count, sizeof count, "%4ld", printed);
    printfld("count", "count_po", count);
    endprint("print_form");
    r.ordered = printed;

    // A second pass over the same work table, in the same print job, lists the rows that the first
    // pass left out.
    useprint("print_errors");
    printtxt("err_header");
    long errors = 0;
    for (int s = dbi_read(r.work.get(), DBI_FIRST, key, 1, 0, &row, sizeof row); s >= 0;
         s = dbi_read(r.work.get(), DBI_NEXT, key, 1, 0, &row, sizeof row)) {
        if (row.state[0] == SC_ORDERED) continue;
        scsupp_row sub{};
        read_row(subcontractors.get(), row.key, 8, &sub);
        // SC_NO_SERVICE has no test of its own and falls to the last reason, as would any state
        // not named here.
        const char* reason = row.state[0] == SC_BLANK_SERVICE ? "po_failure_1"
                             : row.state[0] == SC_NOT_WRITTEN ? "po_failure_3"
                                                              : "po_failure_2";
        printfld("err_detail", "err_wokey", std::string(rtrim(std::string_view(row.key + 8, 14))), "err_sucode",
                 text(row.key, 8), "err_sualpha", text(sub.alpha, 8), "err_suname", text(sub.name, 32),
                 "err_fail_reason", fmsg(reason));
        ++errors;
    }
    std::snprintf(count, sizeof count, "%4ld", errors);
    printfld("err_count", "err_count_po", count);
    endprint("print_errors");
    r.refused = errors;
    spoolcl(job);
    if (screen) fkeys("");
}

}  // namespace

// A null project or limit is taken as empty, and an empty limit is open.
bool sc_project_in_range(const char* project, const char* from, const char* to) {
    return in_range(project ? project : "", from ? from : "", to ? to : "");
}

// An operation needs a subcontractor, the order flag and a return date, and a price other than
// zero for its method: the fixed price under F, the unit price under U. A refusal also prints the
// operation with these values to a log, so calling this twice for one operation logs it twice.
bool sc_operation_orderable(const wsscwop_row& op) {
    const char method = op.price_method;
    const bool refused = blank(op.subcontractor, 8) || op.to_order[0] != 'Y' ||
                         blank(op.return_date, sizeof op.return_date) || (method == 'F' && op.fixed_price == 0) ||
                         (method == 'U' && op.unit_price == 0);
    if (!refused) return true;
    sysopen();
    useprint("log_scnopo");
    gettime();
    printfld("details", "sysdate", sysdate, "systime", systime, "order", text(op.op_key, 10), "line",
             text(op.op_key + 10, 3), "poaction", or_blank(op.to_order, 2), "service", or_blank(op.service, 22),
             "retdate", or_blank(op.return_date, sizeof op.return_date), "prmethod",
             method == ' ' || method == '\0' ? std::string(" ") : std::string(1, method), "fixedpr",
             price_text(op.fixed_price), "unitpr", price_text(op.unit_price));
    endprint("log_scnopo");
    sysclose();
    return false;
}

void sc_order_operation(sc_work_row& row, const sc_work_row& previous) {
    // Declared before the transaction, so on the way out the transaction ends first and the tables
    // close after it.
    order_tables t;
    row.state[0] = SC_ORDERED;
    dbi_transaction txn;
    char state = order_in_transaction(t, row, previous);
    if (state != SC_ORDERED)
        txn.abort();  // whatever was written of it goes back: it stays to be ordered
    else if (txn.commit() < 0)
        state = SC_NOT_WRITTEN;
    row.state[0] = state;
    // After a failed commit the row already carries the number of an order that was not kept.
    // Clearing it prevents the next row from extending that order and the lists from showing it.
    if (state != SC_ORDERED) {
        std::memset(row.po_number, ' ', 10);
        std::memset(row.po_line, 0, sizeof row.po_line);
    }
    // The locks are given up only after the commit or abort, so nobody else can take these rows
    // while the outcome is open.
    dbi_unlock(t.operations.get(), 0);
    dbi_unlock(t.heads.get(), 0);
}

void sc_orders_create(const char* order_from, const char* order_to, const char* supplier_from,
                      const char* supplier_to, const char* date_from, const char* date_to, const char* project_from,
                      const char* project_to, const char* caller) {
    app_context_scope app("sc", "scord", 10);
    sc_run r;
    r.caller = caller ? caller : "";
    char dir[512];
    buildpath(dir, "WORKDD", "");
    char path[600];
    // The unique number in the name gives each run its own work table, so that two runs at once do
    // not mix their rows.
    std::snprintf(path, sizeof path, "%ssc%ld.t", dir, uniqueno());
    r.work_path = path;
    // The one key covers the first 22 bytes, supplier then operation, and its order is what lets
    // operations of one supplier share an order. An empty work directory ends the run here as
    // well.
    if (!*dir || dbi_create(path, 0, sizeof(sc_work_row), -1, 1, {{0, 22}}) < 0) {
        fpopmsg("work_create_failed", path, errcode);
        return;
    }
    r.work.reset(dbi_open(path, 1, 0, 1));
    if (r.work.ok()) {
        // Refused operations only bring up a message; the ones that were selected are still
        // ordered.
        if (select_operations(r, order_from, order_to, supplier_from, supplier_to, date_from, date_to, project_from,
                              project_to))
            fpopmsg("no_po_details");
        order_operations(r);
        if (r.caller != "WO") print_rows(r);
    }
    // The handle is closed before the work table is dropped.
    r.work.reset();
    dbi_drop(path, 0, 1);
}

int sc_supplier_browse(char* field, int handle) {
    const app_context_scope app("sc", "scord", 0);
    const int choice = pcselbrw({"supp_code_browse", "supp_alpha_browse"});
    // Leaving the choice of browse returns the key pressed and does not touch field.
    if (choice == 0) return gotkey;
    scsupp_row row{};
    char* r = reinterpret_cast<char*>(&row);
    // The columns point into row, the same buffer that browse is given below, so they show
    // whichever record it holds.
    BrFormat(1, fmsg("supplier_code"), BR_TEXT, 9, 0, r + offsetof(scsupp_row, supplier));
    BrFormat(2, fmsg("supp_alpha_code"), BR_TEXT, 9, 0, r + offsetof(scsupp_row, alpha));
    BrFormat(3, fmsg("supplier_name"), BR_TEXT, 33, 0, r + offsetof(scsupp_row, name));
    char key[RECORD_KEY_MAX + 1] = {};
    const int index = choice == 3 ? 2 : 1;
    const int key_length = 8;
    const int ended = browse(3, handle, key, key_length, index, &row, sizeof row);
    // An end of 9 takes the row's supplier code, padded to eight places; any other end overwrites
    // field with eight blanks. Either way field must have room for nine characters.
    if (ended == 9)
        std::snprintf(field, 9, "%-8.8s", std::string(field_text(row.supplier, 8)).c_str());
    else
        std::snprintf(field, 9, "%8s", "");
    return ended;
}
