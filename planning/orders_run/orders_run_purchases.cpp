// Purchase orders from the 'P' recommendations: a line on the order the
// recommendation names (made with that number when it is not on file) or
// on a new order numbered from POLASTORD.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currencies.h"
#include "common/tax/ec_trade/ec_screens.h"
#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/currencies/currency_rate.h"
#include "common/purchasing/contracts/contract_orders.h"
#include "common/purchasing/contracts/contract_records.h"
#include "common/purchasing/po_lines/po_lines.h"
#include "common/purchasing/po_numbers/po_numbers.h"
#include "common/purchasing/transaction_defaults/transaction_defaults.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/units/units.h"
#include "common/stock/stock_traces/stock_traces.h"
#include "common/works_orders/orders_print/orders_raised_print.h"
#include "extensions/purchasing_stock.h"
#include "extensions/stock.h"
#include "records/access/extension_engine.h"
#include "records/services/using.h"
#include "planning/orders_run/orders_run_internal.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/address_postcode.h"
#include "records/services/record_services.h"
#include "platform/base/numbers.h"
#include "platform/screen/appctx.h"
#include "platform/screen/input.h"
#include "tables/common_browses.h"
#include "tables/purchase_orders.h"
#include "tables/receipt_helpers.h"
#include "tables/stock.h"

namespace {

constexpr int SLOT = 2;
constexpr int POHEAD_FILE = 48;
constexpr int PODET_FILE = 47;
constexpr int PLSUPP_FILE = 19;
constexpr int STOCK_FILE = 8;
constexpr int POSINF_FILE = 28;
constexpr int CEADDR_FILE = 59;

std::string text_of(std::string_view f) { return std::string(rtrim(f)); }

std::string padded(const std::string& s, size_t n) {
    std::string t = s.substr(0, n);
    t.resize(n, ' ');
    return t;
}

template <size_t N>
void put(char (&field)[N], const std::string& text) {
    std::snprintf(field, N, "%-*.*s", static_cast<int>(N - 1), static_cast<int>(N - 1), text.c_str());
}

const char* at(const void* row, size_t offset) { return static_cast<const char*>(row) + offset; }

// Approved suppliers: a product that needs them is bought only from a
// supplier whose product information says he is approved. false after the
// rejection.
bool supplier_approved(const mrmrpr_row& r, const std::string& stock_key, const std::string& target) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", mr_rec_warehouse(r).c_str(), mr_rec_product(r).c_str());
    stock_row stock{};
    stock_x stock_ext{};
    FXMarkColumns(STOCK_FILE, -1);
    if (!FileReadx(STOCK_FILE, SLOT, -1, 'D', 1, key, 0, &stock, &stock_ext, 0, sizeof stock, sizeof stock_ext) ||
        errcode < 0)
        return true;  // a product not on file is refused by the line itself
    if (stock_ext.approved[0] != 'Y') return true;
    const std::string supplier = text_of(std::string(r.supplier, 8));
    std::snprintf(key, sizeof key, "%-8s%-22s", supplier.c_str(),
                  (mr_rec_warehouse(r) + mr_rec_product(r)).c_str());
    posinf_row info{};
    posinf_x info_ext{};
    FXMarkColumns(POSINF_FILE, -1);
    if (!FileReadx(POSINF_FILE, SLOT, -1, 'D', 1, key, 0, &info, &info_ext, 0, sizeof info, sizeof info_ext) ||
        errcode < 0) {
        if (mr_run_state().direct) mr_reject("no_supp_info2", supplier, stock_key);
        else mr_reject("no_supp_info1", target, supplier, stock_key);
        return false;
    }
    if (info_ext.siapproved[0] != 'Y') {
        if (mr_run_state().direct) mr_reject("no_app_supp2", supplier, stock_key);
        else mr_reject("no_app_supp1", target, supplier, stock_key);
        return false;
    }
    return true;
}

// The exchange rate of a new order in the supplier's currency: 0 when the
// supplier has none or no rate is on file (the code stays), else the rate
// as the order holds it (a rate by '/' as it stands, by '*' inverted).
double order_rate(const std::string& currency) {
    if (trim(currency).empty()) return 0;
    char year[32] = {}, type[32] = {}, base[32] = {}, period[32] = {};
    {
        dbi_handle sysdir;
        AOpen("sysdir.m", nullptr, 0, sysdir.out(), 0, 0);
        pl_currency_settings(sysdir.get(), year, type, base, period);
    }
    gettime();
    const int found = currency_period_rate(currency.c_str(), year, base, type, period, sysdate, "");
    if (found != 0 && found != -2) return 0;
    const double rate = curr_rate_now.rate;
    if (rate == 0) return 1.0;
    if (curr_rate_now.operator_ == '/') return rate;
    return pellround(1 / rate, 6);
}

// Under two-leg rates a new order keeps the day's rate record of the
// supplier's currency into the base currency: both legs and their
// operators. Nothing is kept when no rate is on file.
void order_rate_legs(const std::string& currency, pohead_x& ext) {
    if (trim(currency).empty()) return;
    char year[32] = {}, type[32] = {}, base[32] = {}, period[32] = {};
    {
        dbi_handle sysdir;
        AOpen("sysdir.m", nullptr, 0, sysdir.out(), 0, 0);
        pl_currency_settings(sysdir.get(), year, type, base, period);
    }
    gettime();
    if (curr_convert_by_type(text_of(base).c_str(), text_of(currency).c_str(), type, year, period, sysdate, "", 0,
                             0) != 0)
        return;
    const rate_record& r = curr_last_rate();
    ext.exrate1 = r.rate;
    ext.exrate2 = r.cross_rate;
    std::snprintf(ext.exop1, sizeof ext.exop1, "%.1s", r.op);
    std::snprintf(ext.exop2, sizeof ext.exop2, "%.1s", r.cross_op);
}

// The run's own handles of the product and order header tables, opened by
// path for the purchase step: the rows it reads with lock stay the current
// rows of these handles whatever the line creation reads meanwhile.
struct po_files {
    int stock = -1;
    int head = -1;
};
po_files files;

bool open_po_files() {
    char path[512] = {};
    buildpath(path, "STFILESDD", "stock.m");
    AOpen(path, nullptr, 1, &files.stock, 1, 0);
    buildpath(path, "POFILESDD", "pohead.m");
    AOpen(path, nullptr, 1, &files.head, 1, 0);
    return files.stock >= 0 && files.head >= 0;
}

// The order tables serve every order the run raises, from open_po_files
// to here.
void close_po_files() {
    for (int* h : {&files.stock, &files.head}) {
        if (*h >= 0) dbi_close(*h, 0);
        *h = -1;
    }
}

// The contract line a recommendation is bought under (DA0534): its link
// from the MRP calculation, and the contract and line when both are on
// file.
struct contract_state {
    std::string number;   // blank: none
    std::string line_no;  // 4 characters
    contract_header head{};
    contract_header_terms terms{};
    contract_line line{};
    contract_line_terms line_terms{};
    bool found = false;
};

std::string rec_link_key(const mrmrpr_row& r) {
    char key[40];
    std::snprintf(key, sizeof key, "%-35.35s", mr_rec_key(r).c_str());
    return key;
}

void contract_link(const mrmrpr_row& r, contract_state& c) {
    c = contract_state{};
    if (!using_da0534()) return;
    char path[512] = {};
    buildpath(path, "MRFILESDD", "mrmrpc.m");
    dbi_handle h;
    AOpen(path, nullptr, 0, h.out(), 1, 0);
    if (h.get() < 0) return;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", rec_link_key(r).c_str());
    mrmrpc_row link{};
    if (ARead(h.get(), DBI_EQUAL, key, 1, 0, &link, sizeof link) < 0) return;
    c.number = text_of(std::string(link.contract, 10));
    c.line_no = std::string(link.contract_line, 4);
}

// The contract's own checks of the line to be ordered: false after the
// rejection (the failing check's message with the contract and its line).
bool contract_checks(const mrmrpr_row& r, contract_state& c, const std::string& target) {
    if (c.number.empty()) return true;
    const std::string number = contract_number_key(c.number.c_str());
    // With all its extensions: the delivery address is in one of its own.
    char head_key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(head_key, sizeof head_key, "%s", number.c_str());
    FXMarkColumns(POSCHED_FILE, -1);
    if (!FileReadx(POSCHED_FILE, SLOT, -1, 'D', 1, head_key, 0, &c.head, &c.terms, 0, sizeof c.head,
                   sizeof c.terms) ||
        errcode < 0)
        return true;
    const std::string line_key = contract_line_key(number.c_str(), "000000", std::atoi(c.line_no.c_str()));
    char k[CONTRACT_LINE_KEY + 1] = {};
    std::snprintf(k, sizeof k, "%s", line_key.c_str());
    if (using_da0534_alias()) FXMarkColumns(POSCHEDD_FILE, POSCHDDC_FILE);
    if (!FileReadx(POSCHEDD_FILE, SLOT, -1, 'D', 1, k, 0, &c.line, &c.line_terms, 0, sizeof c.line,
                   sizeof c.line_terms) ||
        errcode < 0)
        return true;
    c.found = true;
    char message[CONTRACT_MESSAGE] = {};
    if (contract_status_check(c.head, c.terms, message) && contract_line_status_check(c.line, c.line_terms, message) &&
        contract_date_check(c.head, c.terms, c.line, c.line_terms, r.order_qty, r.rec_date, message, target.c_str()))
        return true;
    mr_reject(message, c.number, text_of(c.line_no), datconv(r.rec_date == 0 ? 1 : r.rec_date));
    return false;
}

// Erases the recommendation's contract link with it.
int contract_link_erase(const mrmrpr_row& r) {
    char path[512] = {};
    buildpath(path, "MRFILESDD", "mrmrpc.m");
    dbi_handle h;
    AOpen(path, nullptr, 1, h.out(), 1, 0);
    if (h.get() < 0) return errcode;
    mrmrpc_row link{};
    const int found = mr_locked_read(h.get(), rec_link_key(r), &link, sizeof link, "contract_link_locked",
                                     text_of(rec_link_key(r)));
    if (found == MISSING) return 0;
    if (found < 0) return found;
    const int erased = AErase(h.get());
    dbi_unlock(h.get(), 0);
    return erased;
}

struct order_state {
    pohead_row head{};
    pohead_x ext{};
    const contract_state* contract = nullptr;
    plsupp_row supplier{};
    bool has_supplier = false;
    bool created = false;
};

// A new order's header from the supplier; false when the supplier is not
// on file (or, with the purchase ledger out of use, never).
bool ph_create(const mrmrpr_row& r, const std::string& number, order_state& o) {
    mr_run& run = mr_run_state();
    std::memset(&o.head, 0, sizeof o.head);
    const bool pl = text_of(syskey_value("PL_INSTAL")) == "YES";
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-8.8s", r.supplier);
    if (pl) {
        if (FileRead(PLSUPP_FILE, SLOT, 'D', 1, key, 0, &o.supplier, 0) == 0) return false;
        o.has_supplier = true;
        addr_postcode_fmt(reinterpret_cast<char*>(&o.supplier), "PO");
    }
    gettime();
    put(o.head.order_no, number);
    put(o.head.order_alpha, pl ? std::string(at(&o.supplier, 10), 8) : "");
    put(o.head.supplier_no, pl ? std::string(at(&o.supplier, 0), 8) : "");
    char* address[] = {o.head.address_1, o.head.address_2, o.head.address_3, o.head.address_4, o.head.address_5};
    for (int i = 0; i < 5; ++i)
        std::snprintf(address[i], 34, "%-33.33s", pl ? std::string(at(&o.supplier, 20 + 34 * i), 33).c_str() : "");
    const long entered = run.order_date_recommended && r.release_date > today() ? r.release_date : today();
    put(o.head.order_date, datconv(entered));
    put(o.head.required_date, mr_rec_due_text(r));
    put(o.head.status_date, "");
    put(o.head.reference, std::string(r.works_ref, 10));
    put(o.head.currency_code, pl ? std::string(at(&o.supplier, 224), 3) : "");
    o.head.exchange_rate = pl ? order_rate(std::string(field_text(o.head.currency_code, 3))) : 0;
    if (pl && using_da0659()) order_rate_legs(std::string(field_text(o.head.currency_code, 3)), o.ext);
    put(o.head.status, run.po_print_no ? "P" : "");
    put(o.head.hold, "");
    put(o.head.mrp_flag, "Y");
    put(o.head.mrp_firm_planned, "N");
    std::snprintf(o.head.pl_company, sizeof o.head.pl_company, "%-8.8s", _wdname);
    put(o.head.nl_company, "");
    for (char* f : {o.head.committed, o.head.comm_year}) std::snprintf(f, 2, " ");
    put(o.head.req_number, "");
    put(o.head.last_amend_req, "");
    put(o.head.paper_no, "");
    put(o.head.req_id, "");
    put(o.head.tran_code_1, pl ? std::string(at(&o.supplier, 380), 10) : "");
    put(o.head.tran_code_2, pl ? std::string(at(&o.supplier, 392), 10) : "");
    put(o.head.tran_code_3, pl ? std::string(at(&o.supplier, 404), 10) : "");
    put(o.head.memo_1, "");
    put(o.head.memo_2, "");
    put(o.head.supp_vat_code, pl ? std::string(at(&o.supplier, 477), 10) : "");
    put(o.head.price_list, pl ? std::string(at(&o.supplier, 631), 3) : "");
    put(o.head.discount_code, pl ? std::string(at(&o.supplier, 639), 5) : "");
    put(o.head.buyer_id, "");
    for (char* f : {o.head.del_address_1, o.head.del_address_2, o.head.del_address_3, o.head.del_address_4,
                    o.head.del_address_5, o.head.del_address_6})
        std::snprintf(f, 34, "%-33s", "");
    if (using_da0534()) {
        if (pl) potranco_code(&o.head, nullptr, &o.supplier);
        // A contract's order goes to the contract's delivery address.
        const std::string code =
            o.contract && o.contract->found ? text_of(field_text(o.contract->terms.del_addr_code)) : "";
        ceaddr_row address{};
        std::snprintf(key, sizeof key, "%-10.10s", code.c_str());
        if (!code.empty() && FileRead(CEADDR_FILE, SLOT, 'D', 1, key, 0, &address, 0) != 0) {
            const char* from[] = {address.name, address.address1, address.address2,
                                  address.address3, address.address4, address.address5};
            char* to[] = {o.head.del_address_1, o.head.del_address_2, o.head.del_address_3,
                          o.head.del_address_4, o.head.del_address_5, o.head.del_address_6};
            for (int i = 0; i < 6; ++i) std::snprintf(to[i], 34, "%-33.33s", text_of(field_text(from[i], 32)).c_str());
        }
    }
    o.created = true;
    return true;
}

// Writes the new header and reads it back with lock. The status.
int ph_write(order_state& o) {
    const int handle = files.head;
    pohead_x& ext = o.ext;
    if (o.contract && o.contract->found) {
        // The order is the contract's: its number, delivery terms and
        // whether the contract's rate or the day's is the order's.
        std::snprintf(ext.contract_no, sizeof ext.contract_no, "%-10.10s", o.contract->number.c_str());
        std::snprintf(ext.del_terms, sizeof ext.del_terms, "%-10.10s",
                      text_of(field_text(o.contract->terms.delivery_terms)).c_str());
        if (!trim(field_text(o.head.currency_code)).empty()) {
            const contract_header_terms& terms = o.contract->terms;
            const double rate = terms.contract_rate;
            ext.rate_source[0] = rate == 0 ? '2' : '1';
            if (rate != 0 && using_da0659()) {
                // Both legs as the contract keeps them, not the day's.
                ext.exrate1 = terms.exrate1;
                ext.exrate2 = terms.exrate2;
                std::snprintf(ext.exop1, sizeof ext.exop1, "%.1s", terms.exop1);
                std::snprintf(ext.exop2, sizeof ext.exop2, "%.1s", terms.exop2);
            } else if (rate != 0) {
                o.head.exchange_rate = rate;
            }
        }
    }
    if (using_da0569()) {
        // The type the orders of MRP carry, checked when the run started.
        char typenum[24];
        std::snprintf(typenum, sizeof typenum, "%-10.10s%-10.10s", mr_run_state().po_type.c_str(),
                      text_of(o.head.order_no).c_str());
        std::memcpy(ext.typenum, typenum, 20);
        std::snprintf(ext.type_description, sizeof ext.type_description, "%s",
                      mr_run_state().po_type_description.c_str());
    }
    FXMarkColumns(POHEAD_FILE, -1);
    if (FileWritex(POHEAD_FILE, SLOT, handle, &o.head, &ext, 0, sizeof o.head, sizeof ext) == 0 || errcode < 0)
        return errcode < 0 ? errcode : -1;
    // The order's EC trade row: written without a screen while EC trade is
    // in use; an order without it is still an order.
    ec_po_header_screen(text_of(o.head.order_no).c_str(), 1);
    return mr_locked_read(handle, padded(text_of(o.head.order_no), 10), &o.head, sizeof o.head, "order_rec_locked",
                       text_of(o.head.order_no));
}

// The line: 1 made (line_out filled), 0 the product is not on file, -1 it
// was held past the wait or the write failed (message given).
// The line's units settled beforehand (see line_checked), or null to
// settle them here.
int pd_create(const mrmrpr_row& r, order_state& o, podet_row& line_out, std::string& buyer,
              const mr_line_units* settled) {
    const contract_state* c = o.contract && o.contract->found ? o.contract : nullptr;
    mr_run& run = mr_run_state();
    const std::string key = mr_rec_warehouse(r) + mr_rec_product(r);
    stock_row stock{};
    stock_x ext{};
    const int handle = files.stock;
    const int status = mr_locked_read(handle, key, &stock, sizeof stock, "stock_rec_locked", text_of(key));
    if (status == LOCKED) {
        mr_reject("stock_locked", text_of(key));
        return -1;
    }
    if (status < 0) return 0;
    buyer = std::string(field_text(stock.buyer, 8));
    const std::string date = mr_rec_due_text(r);
    const double price = trim(field_text(o.head.currency_code)).empty()
                             ? r.base_price
                             : pellround(r.supplier_price, run.value_decimals);
    const bool differs = pellround(r.base_price - r.reference_price, run.value_decimals) != 0;
    // A line on a contract is bought in the contract line's unit.
    const std::string contract_unit = c ? text_of(field_text(c->line.unit_code)) : "";
    const mr_line_units u = settled ? *settled : mr_purchase_units(stock, key, r.order_qty, contract_unit);
    const double qty = u.stock_qty;
    const podet_row* line = po_line_create(
        'M', text_of(o.head.order_no).c_str(), date.c_str(), stock, o.has_supplier ? &o.supplier : nullptr, o.head,
        u.unit, qty, u.stock_dp, u.purchase_qty, u.purchase_dp, u.factor, u.op, run.po_dir.c_str(), run.po_pricing,
        run.value_decimals, run.po_multi_unit, 0, 0, run.nl_category, ' ', ' ', price, r.base_price,
        FileOpen(PODET_FILE, SLOT), "tickover", run.background ? 1 : 0, differs ? 1 : 0, "", "P", nullptr,
        reinterpret_cast<const char*>(&ext), c ? c->number.c_str() : "", nullptr,
        c ? reinterpret_cast<const char*>(&c->line) : "", c ? reinterpret_cast<const char*>(&c->line_terms) : "");
    if (!line) {
        const int failed = errcode;
        dbi_unlock(handle, 0);
        mr_reject("line_not_written", text_of(o.head.order_no), failed);
        return -1;
    }
    line_out = *line;
    mr_progress_field("detail", text_of(std::string(line->order_line_no, 4)));
    if (c) {
        char line_key[16];
        std::snprintf(line_key, sizeof line_key, "%-10.10s%-4.4s", line->order_no, line->order_line_no);
        contract_actuals_update(c->number.c_str(), c->line_no.c_str(), line_key, 0, o.head.exchange_rate, qty);
    }
    if (ono_diag_on()) ono_diag_write(stock, "mrmrpord", c_appid, 1, 0, stock.on_order_qty, qty);
    stock.on_order_qty += qty;
    const int rewritten = ARewrite(handle, &stock, sizeof stock, 0);
    dbi_unlock(handle, 0);
    if (rewritten < 0) {
        mr_reject("stock_not_updated", text_of(key), rewritten);
        return -1;
    }
    mr_progress_field("detail", "");
    return 1;
}

// A raise with its clerk: the product's stock record is read and the
// line's units settled before anything of the order is written, so that
// what the clerk is told of them ("stock_missing", a unit without its
// conversion) keeps nobody else's writes waiting. False after
// "stock_missing".
bool line_checked(const mrmrpr_row& r, const contract_state& contract, const std::string& number,
                  const std::string& stock_key, mr_line_units& units) {
    const std::string key = mr_rec_warehouse(r) + mr_rec_product(r);
    stock_row stock{};
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", key.c_str());
    if (ARead(files.stock, DBI_EQUAL, k, 1, 0, &stock, sizeof stock) < 0) {
        mr_reject("stock_missing", number, stock_key);
        return false;
    }
    const std::string contract_unit = contract.found ? text_of(field_text(contract.line.unit_code)) : "";
    units = mr_purchase_units(stock, key, r.order_qty, contract_unit);
    return true;
}

// One recommendation raised as a purchase order line, inside the caller's
// transaction: 2 a new order, 1 a line on an existing one, 0 rejected
// (the caller aborts its transaction; the number taken stays used).
int raise_one(const mrmrpr_row& r, bool batch) {
    mr_run& run = mr_run_state();
    const std::string target = text_of(std::string(r.existing_order, 10));
    const std::string stock_key = text_of(mr_rec_warehouse(r) + mr_rec_product(r));
    if (run.reject_zero_due && r.rec_date == 0) {
        if (batch) mr_reject("date_due_zero_p", datconv(1), target);
        else mr_reject("date_due_zero_dp", datconv(1));
        return 0;
    }
    if (trim(std::string(r.supplier, 8)).empty()) {
        if (batch) mr_reject("supp_blank", target, stock_key);
        else mr_reject("mrp_supp_blank", stock_key);
        return 0;
    }
    contract_state contract;
    contract_link(r, contract);
    if (!contract_checks(r, contract, target)) return 0;
    if (using_da0199() && !trim(mr_rec_warehouse(r)).empty() && !supplier_approved(r, stock_key, target))
        return 0;
    std::string number = target;
    if (number.empty()) {
        char taken[PO_NUMBER_LEN + 1] = {};
        // The number is taken in its own transaction: a later rejection
        // leaves it used up.
        dbi_discrete_beginx();
        const int got = po_number_next_company("", taken, files.head);
        dbi_discrete_commitx();
        if (got == 0) {
            mr_abort_program(fmsg("no_more_po_numbers", "POLASTORD"));
            if (!batch) mr_tell(fmsg("no_more_po_numbers", "POLASTORD"));
            return 0;
        }
        number = text_of(taken);
    }
    mr_line_units units{};
    if (!batch && !line_checked(r, contract, number, stock_key, units)) return 0;
    mr_progress_field("order", number);
    order_state o;
    o.contract = &contract;
    const int head_handle = files.head;
    const int status =
        mr_locked_read(head_handle, padded(number, 10), &o.head, sizeof o.head, "order_rec_locked", number);
    if (status == LOCKED) {
        mr_reject("po_locked", number);
        return 0;
    }
    const bool found = status >= 0;
    if (found && using_da0534()) {
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%-10.10s", number.c_str());
        FXMarkColumns(POHEAD_FILE, -1);
        FileReadx(POHEAD_FILE, SLOT, head_handle, 'D', 1, key, 1, &o.head, &o.ext, 0, sizeof o.head, sizeof o.ext);
        // A contract's order takes only that contract's lines, and an
        // order of no contract only lines of none.
        const std::string theirs = text_of(field_text(o.ext.contract_no));
        if (errcode >= 0 && theirs != contract.number) {
            dbi_unlock(head_handle, 0);
            mr_reject("po_another_contract", number, theirs, contract.number);
            return 0;
        }
    }
    if (found) {
        const char st = o.head.status[0];
        if (st == '9') {
            mr_reject("po_deleted", number);
            return 0;
        }
        if (st == 'C') {
            mr_reject("po_completed", number);
            return 0;
        }
        // No line goes onto another supplier's order, in either mode.
        if (text_of(o.head.supplier_no) != text_of(std::string(r.supplier, 8))) {
            mr_reject("po_wrong_supp", number, text_of(o.head.supplier_no));
            return 0;
        }
        const char rp[] = "PL_INSTAL";
        if (text_of(syskey_value(rp)) == "YES") {
            char key[RECORD_KEY_MAX + 1] = {};
            std::snprintf(key, sizeof key, "%-8.8s", r.supplier);
            o.has_supplier = FileRead(PLSUPP_FILE, SLOT, 'D', 1, key, 0, &o.supplier, 0) != 0;
        }
    } else {
        if (!ph_create(r, number, o)) {
            mr_reject("supp_missing", number, text_of(std::string(r.supplier, 8)));
            return 0;
        }
        const int written = ph_write(o);
        if (written < 0) {
            mr_reject("po_not_written", number, written);
            return 0;
        }
        if (contract.found && contract_comments_to_po(number.c_str(), contract.number.c_str()) < 0) {
            dbi_unlock(head_handle, 0);
            mr_reject("po_not_written", number, errcode);
            return 0;
        }
    }
    podet_row line{};
    std::string buyer;
    const int made = pd_create(r, o, line, buyer, batch ? nullptr : &units);
    if (made == 0) mr_reject("stock_missing", number, stock_key);
    if (made <= 0) {
        dbi_unlock(head_handle, 0);
        return 0;
    }
    ++run.po_lines;
    char line_key[16];
    std::snprintf(line_key, sizeof line_key, "%-10.10s%-4.4s", line.order_no, line.order_line_no);
    // A note that cannot be moved stays with the recommendation's key; the
    // order stands.
    const int moved = mr_text_move(r, "mrpotext.m", line_key);
    if (moved < 0) mr_syserr(fmsg("note_not_moved", text_of(line_key), moved));
    bool rewrite = false;
    if (datchk(text_of(line.date_required)) < datchk(text_of(o.head.required_date))) {
        put(o.head.required_date, text_of(line.date_required));
        rewrite = true;
    }
    if (r.release_date > today() && r.release_date < datchk(text_of(o.head.order_date))) {
        put(o.head.order_date, datconv(r.release_date));
        rewrite = true;
    }
    if (o.created && run.buyer_auth == 'A') {
        if (batch) {
            mr_buyer_list_add(number);
        } else {
            put(o.head.buyer_id, buyer);
            rewrite = true;
        }
    }
    if (batch && run.buyer_auth == 'A') mr_buyer_list_note(number, buyer);
    if (rewrite) {
        const int rewritten = ARewrite(head_handle, &o.head, sizeof o.head, 0);
        if (rewritten < 0) {
            dbi_unlock(head_handle, 0);
            mr_reject("po_not_written", number, rewritten);
            return 0;
        }
    }
    // The line is printed with its order's header as it now stands (the
    // date entered may have moved to the release date).
    if (run.print_open) mr_order_print_line('P', nullptr, &line, "mr_mrp_orders", std::string(1, r.action).c_str(), nullptr);
    dbi_unlock(head_handle, 0);
    if (!contract.number.empty()) {
        const int erased = contract_link_erase(r);
        if (erased < 0) {
            mr_reject("rec_not_erased", mr_rec_key(r), erased);
            return 0;
        }
    }
    std::snprintf(run.reply, sizeof run.reply, "P%-10.10s", number.c_str());
    if (o.created) ++run.po_created;
    return o.created ? 2 : 1;
}

// The automatic buyer of the orders raised in the batch.
void buyers_set() {
    std::string order, buyer;
    const int handle = files.head;
    while (mr_buyer_list_take(order, buyer)) {
        mr_progress_field("order", order);
        dbi_transaction t;
        pohead_row h{};
        if (mr_locked_read(handle, padded(order, 10), &h, sizeof h, "order_rec_locked", order) < 0) {
            mr_syserr(fmsg("po_locked", order));
            continue;
        }
        put(h.buyer_id, buyer);
        const int rewritten = ARewrite(handle, &h, sizeof h, 0);
        dbi_unlock(handle, 0);
        if (rewritten < 0) mr_syserr(fmsg("po_not_written", order, rewritten));
        else t.commit();
    }
}

}  // namespace

void mr_purchase_orders() {
    mr_run& run = mr_run_state();
    mr_buyer_list_clear();
    mr_progress_field("progress", fmsg("creating_purchases"));
    if (!open_po_files()) {
        close_po_files();
        mr_abort_program(fmsg("po_files_not_open", errcode));
        return;
    }
    const int h = run.recommendations;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-35.35s", "P");
    bool first = true;
    for (;;) {
        mrmrpr_row r{};
        if (mr_rec_next(h, key, first, r) < 0 || r.rec_type != 'P') break;
        first = false;
        std::snprintf(key, sizeof key, "%s", mr_rec_key(r).c_str());
        if (r.action != 'N') continue;
        mr_progress(r);
        if (mr_rec_skipped(r)) continue;
        // One recommendation, one transaction: a rejection leaves nothing
        // of it but the order number it used up.
        dbi_transaction t;
        mrmrpr_row locked{};
        char k[RECORD_KEY_MAX + 1] = {};
        std::snprintf(k, sizeof k, "%s", key);
        if (ARead(h, DBI_EQUAL, k, 1, 1, &locked, sizeof locked) < 0) continue;
        const int before = run.po_created;
        const int raised = raise_one(locked, true);
        if (raised == 0) {
            t.abort();
            run.po_created = before;
            if (!run.stopped) ++run.po_rejected;
            else break;
            continue;
        }
        mr_tag_record(locked);
        const int erased = mr_rec_erase(h, locked);
        if (erased < 0 || t.commit() < 0) {
            mr_syserr(fmsg("rec_not_erased", mr_rec_key(locked), erased < 0 ? erased : errcode));
            ++run.po_rejected;
        }
        if (run.stopped) break;
    }
    if (run.buyer_auth == 'A' && !run.stopped) buyers_set();
    mr_buyer_list_clear();
    close_po_files();
    for (const char* f : {"progress", "requirement", "order"}) mr_progress_field(f, "");
}

int mr_direct_purch_ord() {
    mr_run& run = mr_run_state();
    if (!open_po_files()) {
        const int failed = errcode;
        close_po_files();
        mr_tell(fmsg("po_files_not_open", failed));
        return 0;
    }
    struct closer {
        ~closer() { close_po_files(); }
    } closing;
    dbi_transaction t;
    const int raised = raise_one(*run.given, false);
    if (raised == 0) {
        t.abort();
        return 0;
    }
    mr_tag_record(*run.given);
    const int erased = AErase(run.recommendations);
    if (erased < 0) {
        t.abort();
        mr_tell(fmsg("rec_not_erased", mr_rec_key(*run.given), erased));
        return 0;
    }
    if (t.commit() < 0) {
        mr_tell(fmsg("rec_not_erased", mr_rec_key(*run.given), errcode));
        return 0;
    }
    return raised;
}

namespace {

struct buyer_node {
    std::string order;
    std::string buyer;
    bool conflict = false;
};
std::vector<buyer_node> buyers;

}  // namespace

void mr_buyer_list_clear() { buyers.clear(); }

void mr_buyer_list_add(const std::string& order) { buyers.insert(buyers.begin(), {order, "", false}); }

void mr_buyer_list_note(const std::string& order, const std::string& buyer) {
    if (trim(buyer).empty()) return;
    for (buyer_node& n : buyers) {
        if (n.order != order) continue;
        if (n.conflict) return;
        if (trim(n.buyer).empty()) n.buyer = buyer;
        else if (n.buyer != buyer) n.conflict = true;
        return;
    }
}

bool mr_buyer_list_take(std::string& order, std::string& buyer) {
    while (!buyers.empty()) {
        buyer_node n = buyers.front();
        buyers.erase(buyers.begin());
        if (n.conflict || trim(n.buyer).empty()) continue;
        order = n.order;
        buyer = n.buyer;
        return true;
    }
    return false;
}

int mr_locked_read(int handle, const std::string& key_text, void* row, int length, const char* locked_message,
                   const std::string& shown) {
    const mr_run& run = mr_run_state();
    row_lock_policy policy;
    if (run.direct && user_present()) {
        policy.ask = [&] {
            allowkey({});
            return poplist({fmsg(locked_message, shown), fmsg("list_19a")}) == 9;
        };
    }
    policy.give_up = [] {};
    policy.waiting = [] { mr_progress_field("error", fmsg("locked")); };
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", key_text.c_str());
    return wait_for_row_lock(handle, DBI_EQUAL, key, 1, row, length, policy);
}

mr_line_units mr_purchase_units(const stock_row& stock, const std::string& stock_key, double raise_qty,
                                const std::string& unit) {
    const mr_run& run = mr_run_state();
    mr_line_units u;
    const int default_dp = run.qty_decimals.empty() ? 0 : std::atoi(run.qty_decimals.c_str());
    char stock_unit[7] = {};
    unit_code_of(stock_unit, &stock, UNIT_USE_STOCK);
    if (!unit.empty()) std::snprintf(u.unit, sizeof u.unit, "%s", unit.c_str());
    else if (run.po_multi_unit == 1) unit_code_of(u.unit, &stock, UNIT_USE_PURCHASE);
    else std::snprintf(u.unit, sizeof u.unit, "%s", stock_unit);
    const char own[2] = {stock.number_of_dp[0], '\0'};
    const int stock_dp = unit_decimals(1, stock_unit, u.stock_dp, own, default_dp);
    const bool same = trim(u.unit) == trim(stock_unit);
    const int purchase_dp = same ? stock_dp : unit_decimals(1, u.unit, u.purchase_dp, nullptr, default_dp);
    double factor = 1;
    char op[2] = "*";
    if (!same && unit_conv_check(stock_key.c_str(), u.unit, stock_unit, stock_unit, &factor, op, 1, "*", &stock,
                                 UNIT_USE_PURCHASE, UNIT_OPT_PRODUCT) != 0 &&
        factor != 0) {
        u.factor = factor;
        std::snprintf(u.op, sizeof u.op, "%s", op);
        u.purchase_qty = unit_qty_unapply(raise_qty, purchase_dp, factor, op);
    }
    // Without a conversion, and where less than half a purchase unit would
    // be ordered as none at all, the demand is bought in the stock unit.
    if (u.purchase_qty == 0) {
        u.factor = 1;
        std::snprintf(u.op, sizeof u.op, "*");
        std::snprintf(u.unit, sizeof u.unit, "%s", stock_unit);
        std::snprintf(u.purchase_dp, sizeof u.purchase_dp, "%s", u.stock_dp);
        u.purchase_qty = raise_qty;
    }
    u.stock_qty = unit_qty_apply(u.purchase_qty, stock_dp, u.factor, u.op);
    return u;
}

