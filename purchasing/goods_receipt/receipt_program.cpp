// vstr_porecp: goods receipt against printed purchase orders. A receipt
// takes a transaction number and a header, then the supplier's orders one
// after the other with their lines; its end prints the goods received
// note, offers the return note and debit notes, and releases back-to-back
// sales orders to despatch. Without deferred updates the whole receipt is
// one transaction; with them every order and line is its own, under the
// receipt's lock row in porech.m.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currencies.h"
#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/currencies/currency_rate.h"
#include "common/orders/back_to_back/b2b_links.h"
#include "common/ledgers/vat/vat.h"
#include "common/orders/order_xref/order_xref.h"
#include "common/purchasing/po_numbers/po_numbers.h"
#include "common/screens/startup/programs.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "purchasing/goods_receipt/receipt_internal.h"
#include "purchasing/line_entry/line_entry.h"
#include "purchasing/order_browses/order_browses.h"
#include "purchasing/order_locations/side_records.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/audit/column_audit.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/company_paths.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/narrative_codes.h"
#include "records/services/using.h"
#include "tables/common_browses.h"
#include "tables/po_numbers.h"
#include "tables/sales_orders.h"
#include "tables/vat.h"

namespace {

constexpr int POHEAD_FILE = 48;
constexpr int PODET_FILE = 47;
constexpr int STOCK_FILE = 8;
constexpr int PLSUPP_FILE = 19;
constexpr int OPHEAD_FILE = 44;
constexpr int SALES_AUDIT_SLOT = 2;
constexpr const char* FORM = "receipt_details";

porecp_despatch_fn despatch_hook = nullptr;
porecp_location_split_fn split_hook = nullptr;
porecp_after_returns_fn return_note_hook = nullptr;
porecp_after_returns_fn debit_hook = nullptr;
porecp_contract_fn contract_hook = nullptr;
porecp_contract_check_fn contract_check_hook = nullptr;
porecp_commitment_fn commitment_hook = nullptr;
bool contracts_told = false;
bool commitments_told = false;


std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }
std::string value_of(const char* key) { return std::string(rtrim(syskey_get(key, "00"))); }

porecp_run run;

// ---------------------------------------------------------------- start-up

void settings_read(porecp_run& r) {
    porecp_settings& s = r.s;
    s.stock_installed = value_of("ST_INSTAL") != "NO";
    s.goods_beyond_order = value_of("POGDSREC") != "NO";
    const std::string multi = value_of("POMULTUNIT");
    s.multi_unit = !s.stock_installed ? 0 : multi == "BUY" ? -1 : (multi == "MULTIPLE" || multi == "YES") ? 1 : 0;
    if (s.multi_unit <= 0 && value_of("STPRODCONV") == "YES") {
        fpopmsg("STPRODCONV_incomp");
        finish(1);
    }
    const std::string print = value_of("POPRINTGRN");
    s.print_grn = print == "ALWAYS" ? 'A' : print == "OPTIONAL" ? 'O' : 'N';
    s.current_rate = value_of("POCURRRAT") == "YES";
    const std::string valuation = value_of("POGRNVAL");
    s.valuation = valuation.empty() ? ' ' : valuation[0];
    if (std::strchr("ACESZ", s.valuation) == nullptr || s.valuation == '\0') {
        fpopmsg("pogrn_bad", valuation);
        finish(1);
    }
    s.type_letter = value_of("POLASTREC") == "STOCK" ? 'G' : 'Q';
    s.back_to_back = value_of("OP_INSTAL") == "YES" && value_of("OPPOBACK") == "YES";
    s.cost_currency_dp = value_of("POCURECDEC") == "YES";
    s.value_stvaldec = value_of("POSTVALDEC") == "YES";
    const std::string landed = value_of("POLANDCOST");
    s.landed_costs = landed == "ESTIMATED" || landed == "ACTUAL";
    s.landed_actual = landed == "ACTUAL";
    s.qty_dp = syskey_int("STQTYDEC", "00");
    s.value_dp = syskey_int("STVALDEC", "00");
    s.local_dp = syskey_int("LOCALDEC", "00");
    s.update_supplier_cost = value_of("POUPSICOST") != "NO";
    const std::string sales_multi = value_of("OPMULTUNIT");
    s.sales_multi_unit = !s.stock_installed ? 0
                         : sales_multi == "SELL"                               ? -1
                         : (sales_multi == "MULTIPLE" || sales_multi == "YES") ? 1
                                                                               : 0;
    s.product_xref = value_of("STPRODXREF") == "YES";
    const std::string fulfil = value_of("POPERCFUL");
    double percent = 0;
    s.fulfil_percent = !fulfil.empty() && numchk(fulfil, 6, &percent) == 0 ? percent : -1;
    std::snprintf(s.op_dir, sizeof s.op_dir, "%s", value_of("OPFILESDD").c_str());
    std::snprintf(s.base_currency, sizeof s.base_currency, "%s", value_of("BASECURR").c_str());
    s.deferred = using_da0651() != 0;
    s.da0526 = using_project("DA0526", 0) != 0;
    s.da0533 = using_project("DA0533", 0) != 0;
    s.da0534 = using_project("DA0534", 0) != 0;
    s.da0269 = using_project("DA0269", 0) != 0;
    s.variance_history = s.da0533 || s.da0534 || using_project("DA0403", 0) != 0;
    s.da0615 = using_project("DA0615", 0) != 0;
    s.da0361 = using_project("DA0361", 0) != 0;
    s.da0432 = using_project("DA0432", 0) != 0;
    s.da0659 = using_da0659() != 0;
}

void stock_settings_read(porecp_run& r) {
    if (!r.s.stock_installed) return;
    char b[16][32] = {};
    st_settings_load(-1, b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                     b[14]);
    const stock_settings& set = st_settings();
    r.s.lifo_fifo = set.lifo_fifo;
    r.s.st_cost_type = set.cost_type;
}

void tables_open(porecp_run& r) {
    r.t.head = FileOpen(POHEAD_FILE, 1);
    r.t.line = FileOpen(PODET_FILE, 1);
    r.t.receipt = porecp_open(1);
    if (r.s.stock_installed) r.t.stock = FileOpen(STOCK_FILE, 1);
    if (r.s.deferred) r.t.lock = porech_open();
    if (r.s.landed_costs) {
        char path[512] = {};
        buildpath(path, "POFILESDD", "polandc.m");
        r.t.landed = dbi_open(path, 1, 0, 1);
        if (r.t.landed < 0) {
            fpopmsg("cant_open_polandc", errcode);
            finish(1);
        }
        buildpath(path, "POFILESDD", "poadmat.m");
        r.t.admat = dbi_open(path, 1, 0, 1);
        if (r.t.admat < 0) {
            fpopmsg("cant_open_poadmat", errcode);
            finish(1);
        }
    }
    if (r.t.head < 0 || r.t.line < 0 || r.t.receipt < 0 || (r.s.stock_installed && r.t.stock < 0) ||
        (r.s.deferred && r.t.lock < 0)) {
        fpopmsg("file_open_failed", errcode);
        finish(1);
    }
}

// ---------------------------------------------------------------- locks

void order_unlock(porecp_run& r) {
    dbi_unlock(r.t.head, 0);
    r.o.locked = false;
}

// Reads the order header by number with lock; a held one is waited for
// by the user ("order_locked" with keys). The read's status.
int order_read_locked(porecp_run& r, const char* number, const char* keys_message, bool* retry_refused) {
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s", number);
    // The clerk answers F9 to try again; a run without one gives up after
    // about a minute.
    row_lock_policy policy;
    policy.pace = [&] {
        if (poplist_keys({fmsg("order_locked", rtrim(number)), fmsg(keys_message)}, {1, 9}) == 9) return true;
        if (retry_refused) *retry_refused = true;
        return false;
    };
    policy.give_up = [&] { runlog_write(fmsg("order_locked", rtrim(number))); };
    return wait_for_row_lock([&] { return ARead(r.t.head, DBI_EQUAL, key, 1, 1, &r.o.header, sizeof r.o.header); },
                             policy);
}

// ---------------------------------------------------------------- the header

void header_show(porecp_run& r) {
    putfield(FORM, "transaction_type", std::string(1, r.s.type_letter));
    putfield(FORM, "supplier_name", r.rc.supplier_name);
}

// Reads the supplier of the receipt; false when it does not exist.
bool supplier_read(porecp_run& r) {
    const int h = FileOpen(PLSUPP_FILE, 2);
    char key[16];
    std::snprintf(key, sizeof key, "%-8.8s", r.rc.supplier);
    plsupp_row row{};
    if (h < 0 || ARead(h, DBI_EQUAL, key, 1, 0, &row, sizeof row) < 0) {
        r.rc.supplier_name[0] = '\0';
        putfield(FORM, "supplier_name", "");
        putfield(FORM, "supplier_currency", "");
        return false;
    }
    std::snprintf(r.rc.supplier_name, sizeof r.rc.supplier_name, "%s", text_of(row.name, sizeof row.name).c_str());
    std::snprintf(r.rc.supplier_category, sizeof r.rc.supplier_category, "%.3s", row.payment_category);
    putfield(FORM, "supplier_name", r.rc.supplier_name);
    putfield(FORM, "supplier_currency", text_of(row.currency, sizeof row.currency));
    return true;
}

bool company_valid(const char* code) {
    char record[WORKDIR_ROW + 8] = {};
    if (!*code) return false;
    return ReadComp(code, record) == 0;
}

// The extension columns of the order held (its contract, type and rate
// record) into r.o.x; blank when they cannot be read.
void order_extension_read(porecp_run& r) {
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s", r.o.header.order_no);
    pohead_row header{};
    r.o.x = pohead_x{};
    FXMarkColumns(POHEAD_FILE, -1);
    if (!FileReadx(POHEAD_FILE, 1, r.t.head, 'D', 1, key, 0, &header, &r.o.x, 0, sizeof header, sizeof r.o.x))
        r.o.x = pohead_x{};
}

}  // namespace

int porecp_entry_onorder_update(stock_row& stock, double qty, int decimals) {
    return porecp_onorder_update(stock, qty, decimals, -1, nullptr, nullptr);
}

// ---------------------------------------------------------------- ends and locks

void porecp_error_end(porecp_run& r, const char* key, const std::string& arg) {
    while (dbi_intrans()) dbi_abortx();
    if (r.s.deferred && r.rc.transaction[0]) porech_release(r.t.lock, r.rc.transaction);
    if (arg.empty())
        fpopmsg(key);
    else
        fpopmsg(key, arg);
    finish(1);
}

void porecp_release(porecp_run& r) {
    if (!r.s.deferred) return;
    if (r.t.sales_head >= 0) dbi_unlock(r.t.sales_head, 0);
    order_unlock(r);
    porech_unlock(r.t.lock);
    while (dbi_intrans()) dbi_commitx();
}

void porecp_save(porecp_run& r) {
    if (r.s.deferred || !dbi_intrans()) return;
    if (dbi_commitx() < 0) porecp_error_end(r, "receipt_not_saved", r.rc.transaction);
    dbi_beginx();
}

int porecp_relock(porecp_run& r, bool popups) {
    if (!r.s.deferred) return 0;
    if (porech_in_use(r.t.lock, r.rc.transaction) || !porech_lock(r.t.lock, r.rc.transaction)) return 1;
    if (r.s.back_to_back && r.o.linked_sales_order[0] && r.t.sales_head >= 0) {
        char sales_key[16];
        std::snprintf(sales_key, sizeof sales_key, "%-10.10s", r.o.linked_sales_order);
        ophead_row head{};
        if (dbi_read(r.t.sales_head, DBI_EQUAL, sales_key, 1, 1, &head, sizeof head) == LOCKED) {
            if (popups)
                fpopmsg("so_in_use", rtrim(sales_key));
            else
                runlog_write(fmsg("so_in_use", rtrim(sales_key)));
            return 2;
        }
    }
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s", r.o.header.order_no);
    const int status = ARead(r.t.head, DBI_EQUAL, key, 1, 1, &r.o.header, sizeof r.o.header);
    if (status == LOCKED) {
        if (popups)
            fpopmsg("po_in_use", rtrim(key));
        else
            runlog_write(fmsg("po_in_use", rtrim(key)));
        return 2;
    }
    return 0;
}

bool porecp_new_rate(porecp_run& r) {
    const std::string currency = text_of(r.o.header.currency_code, sizeof r.o.header.currency_code);
    if (currency.empty() || currency == r.s.base_currency) return true;
    const std::string number = text_of(r.o.header.order_no, 10);
    if (order_read_locked(r, number.c_str(), "list_19retry", nullptr) < 0) return false;
    // The rate is the one order entry would give the order on the day of
    // the receipt: the purchase ledger's rate of the order's company.
    const bool multi = value_of("POPLMULTI") == "YES";
    const std::string company = text_of(r.o.header.pl_company, sizeof r.o.header.pl_company);
    const char* owner = multi ? company.c_str() : "";
    char year[32] = "", type[32] = "", base[32] = "", period[32] = "";
    {
        dbi_handle sysdir;
        co_open_table(owner, nullptr, "sysdir.m", 0, sysdir.out(), 0, 1);
        if (sysdir.ok()) pl_currency_settings(sysdir.get(), year, type, base, period);
    }
    if (r.s.da0659) {
        // The order's rate record takes the rates of the receipt date.
        // The record converts from the base currency into the order's, as
        // the order keeps it.
        if (curr_convert_by_type(currency.c_str(), base, type, year, period, r.rc.date, owner, 1, 0) != 0)
            return false;
        const rate_record today = curr_last_rate();
        order_extension_read(r);
        poord_rate_set(r.o.x, today);
        FXMarkColumns(POHEAD_FILE, -1);
        if (!FileRewritex(POHEAD_FILE, 1, r.t.head, &r.o.header, &r.o.x, nullptr, sizeof r.o.header,
                          sizeof r.o.x) ||
            errcode < 0) {
            fpopmsg("order_not_saved", number, errcode);
            return false;
        }
        r.o.has_rate = poord_rate_lookup(r.o.x, r.o.header, r.o.rate) != 0;
        return true;
    }
    const int found = currency_period_rate(base, year, currency.c_str(), type, period, r.rc.date, owner);
    if (found != 0 && found != -2) {
        fpopmsg("rate_missing", type, currency);
        return false;
    }
    double rate = curr_rate_now.rate == 0 ? 1 : curr_rate_now.rate;
    if (curr_rate_now.operator_ != '/') {
        rate = 1 / rate;
        if (value_of("EXCHROUND") != "NO") rate = pellround(rate, 6);
    }
    r.o.header.exchange_rate = rate;
    if (ARewrite(r.t.head, &r.o.header, sizeof r.o.header, 0) < 0) {
        fpopmsg("order_not_saved", number, errcode);
        return false;
    }
    return true;
}

int porecp_line_write(porecp_run& r, const porecp_entry& e) {
    if (r.rc.line_counter >= PORECP_LAST_SEQUENCE) porecp_error_end(r, "too_many_grn_lines", r.rc.transaction);
    ++r.rc.line_counter;
    const podet_row& l = e.line;
    porecp2_row rec{};
    std::memset(&rec, ' ', sizeof rec);
    std::memset(reinterpret_cast<char*>(&rec) + 151, 0, 50);
    field_set(rec.grn_key, porecp_line_key(r.rc.transaction, r.rc.line_counter));
    field_set(rec.po_line_key, std::string(l.order_no, 14));
    field_set(rec.supp_no, r.rc.supplier);
    field_set(rec.date_received, r.rc.date);
    field_set(rec.date_required, text_of(l.date_required, 10));
    field_set(rec.comment, r.rc.comment);
    char stock_key[24];
    std::snprintf(stock_key, sizeof stock_key, "%-2.2s%-20.20s", l.warehouse, l.product);
    field_set(rec.stock_key, stock_key);
    field_set(rec.more_to_come, std::string(1, e.more));
    field_set(rec.delivery_number, r.rc.delivery_no);
    rec.qty_received = e.delta;
    rec.local_cost = l.local_expect_cost;
    rec.foreign_cost = l.foreign_exp_cost;
    field_set(rec.unit_code, text_of(l.unit_code, 12).substr(0, 6));
    field_set(rec.unit_group, std::string(1, l.unit_group[0] ? l.unit_group[0] : ' '));
    rec.unit_factor = l.unit_factor;
    field_set(rec.unit_operand, std::string(1, l.unit_operand[0] ? l.unit_operand[0] : ' '));
    field_set(rec.stock_unit_dp, std::string(1, l.stock_unit_dp[0] ? l.stock_unit_dp[0] : ' '));
    field_set(rec.user_id, ch_getuser());
    field_set(rec.date_written, datconv(today()));
    field_set(rec.pl_company, r.rc.company);
    field_set(rec.level_of_detail, std::string(1, l.level_of_detail[0] ? l.level_of_detail[0] : ' '));
    field_set(rec.return_code, e.return_code);
    field_set(rec.return_text_1, e.return_text_1);
    field_set(rec.return_text_2, e.return_text_2);
    field_set(rec.movement_ref, e.movement_ref);
    rec.qty_returned = e.ret_delta + (e.delta < 0 ? -e.delta : 0);
    rec.qty_negative = e.delta < 0 ? -e.delta : 0;
    porecp2_x ext{};
    ext.delivery_note_qty = e.ext.delivery_note_qty;
    gettime();
    field_set(ext.rctime, r.rc.time[0] ? r.rc.time : systime);
    field_set(ext.deb_due_date, r.rc.deb_due_date);
    field_set(ext.supp_ret_no, r.rc.supp_ret_no);
    const int status = porecp_write(r.t.receipt, rec, &ext);
    if (status < 0) return status;
    if (r.s.da0432 && e.has_stock && !text_of(l.warehouse, 4).empty())
        porecp_bin_note(rec, porecp_layer_bin(r, e).c_str());
    porecp_post_flag();
    return status;
}

void porecp_set_despatch(porecp_despatch_fn fn) { hook_note("porecp_set_despatch", fn != nullptr); despatch_hook = fn; }
void porecp_set_contract_update(porecp_contract_fn fn) {
    hook_note("porecp_set_contract_update", fn != nullptr);
    contract_hook = fn;
}
void porecp_set_commitments(porecp_commitment_fn fn) {
    hook_note("porecp_set_commitments", fn != nullptr);
    commitment_hook = fn;
}

void porecp_set_contract_check(porecp_contract_check_fn fn) {
    hook_note("porecp_set_contract_check", fn != nullptr);
    contract_check_hook = fn;
}

// Contracts not built here are told once a run.
void contracts_not_in_use() {
    if (!contracts_told) fpopmsg("contracts_not_in_use");
    contracts_told = true;
}

bool porecp_contract_check(porecp_run& r, const char* contract, const char* line_key) {
    if (!r.s.da0534 || !contract || !*contract) return true;
    if (!contract_check_hook) {
        contracts_not_in_use();
        return true;
    }
    return contract_check_hook(contract, line_key);
}

double porecp_to_base(const porecp_run& r, double amount, int decimals) {
    const std::string currency = text_of(r.o.header.currency_code, sizeof r.o.header.currency_code);
    if (currency.empty() || currency == r.s.base_currency) return pellround(amount, decimals);
    if (r.s.da0659 && r.o.has_rate)
        return pellround(curr_apply_rate_inverse(amount, &r.o.rate, decimals), decimals);
    const double rate = r.o.header.exchange_rate == 0 ? 1 : r.o.header.exchange_rate;
    return pellround(amount / rate, decimals);
}

bool porecp_contract_update(porecp_run& r, const podet_row& line, double delta) {
    if (!r.s.da0534) return true;
    if (!contract_hook) {
        contracts_not_in_use();
        return true;
    }
    return contract_hook(r.o.header, line, delta) >= 0;
}

constexpr int CEVAT_FILE = 3;

bool porecp_commitments(porecp_run& r, const podet_row& before, const podet_row& after, bool closed_short) {
    if (!r.s.da0269 || (after.line_type[0] != 'P' && after.line_type[0] != 'S')) return true;
    if (!commitment_hook) {
        if (!commitments_told) fpopmsg("commitments_not_in_use");
        commitments_told = true;
        return true;
    }
    // The line's commitment row: its reference and committed unit price.
    podetc_row link{};
    char key[24];
    std::snprintf(key, sizeof key, "%-14.14s", after.order_no);
    const bool linked = FileRead(PODETC_FILE, 3, 'D', 1, key, 0, &link, 0) != 0;
    // The line's VAT code: the release grosses its value up by the VAT
    // that cannot be recovered, as the line's commitment was.
    std::string code = text_of(after.new_vat_code, sizeof after.new_vat_code);
    if (code.empty()) code = std::string(rtrim(syskey_get("POVATCODE", "00")));
    cevat_row vat{};
    cevat_ext vat_x{};
    std::snprintf(key, sizeof key, "%-3.3s", code.c_str());
    FXMarkColumns(CEVAT_FILE, -1);
    const bool coded = !code.empty() &&
                       FileReadx(CEVAT_FILE, 1, -1, 'D', 1, key, 0, &vat, &vat_x, 0, sizeof vat, sizeof vat_x) &&
                       errcode >= 0;
    errcode = 0;
    return commitment_hook(r.o.header, r.rc.transaction, before, after, linked ? &link : nullptr,
                           closed_short ? 1 : 0, coded ? &vat : nullptr, coded ? &vat_x : nullptr) >= 0;
}
void porecp_set_location_split(porecp_location_split_fn fn) {
    hook_note("porecp_set_location_split", fn != nullptr);
    split_hook = fn;
}

int porecp_location_split(const podet_row& line, const char* receipt_key, double qty, const char* unit_cost,
                          int decimals, bool automatic) {
    // Without the split registered the line goes on unsplit.
    return split_hook ? split_hook('R', line, receipt_key, qty, unit_cost, decimals, automatic) : 1;
}
void porecp_set_return_note(porecp_after_returns_fn fn) {
    hook_note("porecp_set_return_note", fn != nullptr);
    return_note_hook = fn;
}
void porecp_set_debit_notes(porecp_after_returns_fn fn) {
    hook_note("porecp_set_debit_notes", fn != nullptr);
    debit_hook = fn;
}

namespace {

// ---------------------------------------------------------------- order choice

// The supplier's printed orders (of the program's order type, when one
// was given) to choose from.
void order_browse(porecp_run& r) {
    if (r.s.order_type[0])
        po_browse_orders_of_type(r.rc.order_no, r.t.head, r.rc.supplier, "P", r.s.order_type);
    else
        po_browse_orders(r.rc.order_no, r.t.head, r.rc.supplier, "P");
}

// The order type of the header held, blanks cut.
std::string order_type_of(const porecp_run& r) {
    return std::string(rtrim(field_text(r.o.x.typenum, sizeof r.o.x.typenum)));
}

// True when the order may be received (the pop-up of its fault otherwise).
bool order_acceptable(porecp_run& r) {
    const pohead_row& h = r.o.header;
    const std::string supplier = text_of(h.supplier_no, 10);
    if (r.rc.supplier[0] && supplier != r.rc.supplier) {
        fpopmsg("wrong_supplier", text_of(h.order_no, 10));
        return false;
    }
    switch (h.status[0]) {
        case 'P':
            return true;
        case 'C':
            fpopmsg("completed", text_of(h.order_no, 10));
            return false;
        case '9':
            fpopmsg("deleted", text_of(h.order_no, 10));
            return false;
        default:
            fpopmsg("not_printed", text_of(h.order_no, 10));
            return false;
    }
}

// The next printed order of the supplier in alpha order that this walk
// has not offered yet. Each step reads the orders of the alpha code from
// the first, so that one read by number or rewritten meanwhile is neither
// offered twice nor passed over. False at the end ("no_orders" /
// "no_more_orders").
bool walk_next(porecp_run& r) {
    for (;;) {
        pohead_row row{};
        char key[24];
        std::snprintf(key, sizeof key, "%-8.8s", r.o.walk_alpha);
        // The first order of the alpha code, when one has it exactly, is
        // the one the read lands on.
        int status = ARead(r.t.head, DBI_EQUAL, key, 2, 0, &row, sizeof row);
        if (status == MISSING) status = ARead(r.t.head, DBI_NEXT, key, 2, 0, &row, sizeof row);
        std::string number;
        for (; status >= 0 && text_of(row.order_alpha, 10) == r.o.walk_alpha;
             status = ARead(r.t.head, DBI_NEXT, key, 2, 0, &row, sizeof row)) {
            if (text_of(row.supplier_no, 10) != r.rc.supplier || row.status[0] != 'P') continue;
            const std::string candidate = text_of(row.order_no, 10);
            if (std::find(r.o.walk_offered.begin(), r.o.walk_offered.end(), candidate) != r.o.walk_offered.end())
                continue;
            number = candidate;
            break;
        }
        if (number.empty()) {
            fpopmsg(r.o.walk_offered.empty() ? "no_orders" : "no_more_orders");
            return false;
        }
        r.o.walk_offered.push_back(number);
        // The order taken is read again by number with lock; one in use by
        // another clerk may be passed for the next (F9).
        char by_number[16];
        std::snprintf(by_number, sizeof by_number, "%-10.10s", number.c_str());
        status = ARead(r.t.head, DBI_EQUAL, by_number, 1, 1, &r.o.header, sizeof r.o.header);
        if (status >= 0) return true;
        if (status != LOCKED ||
            poplist_keys({fmsg("order_locked", number), fmsg("list_19next")}, {1, 9}) != 9)
            return false;
    }
}

// Chooses the order of the receipt: the typed number, or with a blank
// number the supplier's next printed order. True when an order is held.
bool order_choose(porecp_run& r) {
    order_unlock(r);
    r.o.found = false;
    if (!r.rc.order_no[0]) {
        if (!r.o.walking) {
            r.o.walking = true;
            r.o.walk_offered.clear();
            char key[16];
            std::snprintf(key, sizeof key, "%-8.8s", r.rc.supplier);
            plsupp_row supplier{};
            const int h = FileOpen(PLSUPP_FILE, 2);
            if (h < 0 || ARead(h, DBI_EQUAL, key, 1, 0, &supplier, sizeof supplier) < 0) {
                fpopmsg("no_orders");
                r.o.walking = false;
                return false;
            }
            std::snprintf(r.o.walk_alpha, sizeof r.o.walk_alpha, "%s",
                          text_of(supplier.alpha, sizeof supplier.alpha).c_str());
        }
        if (!walk_next(r)) {
            r.o.walking = false;
            return false;
        }
    } else {
        r.o.walking = false;
        const int status = order_read_locked(r, r.rc.order_no, "list_19retry", nullptr);
        if (status == LOCKED) return false;
        if (status < 0) {
            fpopmsg("order_missing", r.rc.order_no);
            return false;
        }
        if (!order_acceptable(r)) {
            order_unlock(r);
            return false;
        }
        order_extension_read(r);
        if (r.s.order_type[0]) {
            const std::string type = order_type_of(r);
            if (type != r.s.order_type) {
                fpopmsg("po_type_mismatch", text_of(r.o.header.order_no, 10), type);
                order_unlock(r);
                return false;
            }
        }
    }
    if (r.o.walking) order_extension_read(r);
    // The order's purchasing contract is checked for receipts and shown.
    const std::string contract = r.s.da0534 ? text_of(r.o.x.contract_no, sizeof r.o.x.contract_no) : "";
    if (!porecp_contract_check(r, contract.c_str(), nullptr)) {
        order_unlock(r);
        return false;
    }
    porecp_legal_header(r);
    putfield(FORM, "contract_msg", contract.empty() ? "" : fmsg("contract_no"));
    putfield(FORM, "contract", contract);
    // Costs convert through the rate record the order keeps.
    r.o.has_rate = false;
    const std::string currency = text_of(r.o.header.currency_code, sizeof r.o.header.currency_code);
    if (r.s.da0659 && !currency.empty() && currency != r.s.base_currency)
        r.o.has_rate = poord_rate_lookup(r.o.x, r.o.header, r.o.rate) != 0;
    r.o.found = true;
    r.o.locked = true;
    r.o.value_dp = r.s.value_stvaldec ? r.s.value_dp : r.s.local_dp;
    if (!r.rc.supplier[0]) std::snprintf(r.rc.supplier, sizeof r.rc.supplier, "%s", text_of(r.o.header.supplier_no, 10).c_str());
    // The sales order linked to the purchase order (back-to-back).
    r.o.linked_sales_order[0] = r.o.linked_sales_line[0] = '\0';
    if (r.s.back_to_back) {
        char key[16];
        std::snprintf(key, sizeof key, "%-10.10s", r.o.header.order_no);
        if (const char* linked = xref_read_other(r.s.op_dir, 2, key)) {
            std::snprintf(r.o.linked_sales_order, sizeof r.o.linked_sales_order, "%.10s", linked);
            std::snprintf(r.o.linked_sales_line, sizeof r.o.linked_sales_line, "%.14s", linked);
        }
    }
    putfield(FORM, "po_number", text_of(r.o.header.order_no, 10));
    if (r.s.deferred) order_unlock(r);
    return true;
}

// ---------------------------------------------------------------- end of a receipt

// True when some line of the sales order meets test; false also when its
// lines cannot be read.
template <class Test>
bool any_sales_line(const porecp_run& r, const char* order, Test test) {
    const std::string path = std::string(r.s.op_dir) + "opdet.m";
    dbi_handle lines(dbi_open(path.c_str(), 0, 0, 0));
    if (!lines.ok()) return false;
    char key[24];
    std::snprintf(key, sizeof key, "%-10.10s", order);
    opdet_row line{};
    dbi_read(lines.get(), DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (dbi_read(lines.get(), DBI_NEXT, key, 1, 0, &line, sizeof line) >= 0 &&
           std::strncmp(line.line_key, order, 10) == 0)
        if (test(line)) return true;
    return false;
}

// True when some line of the sales order has more allocated than
// despatched: there is something to despatch.
bool sales_despatch_due(const porecp_run& r, const char* order) {
    return any_sales_line(r, order, [](const opdet_row& l) { return l.allocated_qty > l.despatched_qty; });
}

// True when every line of the sales order is allocated in full (and its
// lines can be read).
bool sales_lines_covered(const porecp_run& r, const char* order) {
    const std::string path = std::string(r.s.op_dir) + "opdet.m";
    if (!dbi_handle(dbi_open(path.c_str(), 0, 0, 0)).ok()) return false;
    return !any_sales_line(r, order, [](const opdet_row& l) { return l.allocated_qty < l.ordered_qty; });
}

// The sales order of the order's back-to-back cross reference, read with
// lock into head through the run's sales handle (opened the first time).
// The read's status; the pop-up "back_to_back_locked" or
// "back_to_back_missing" when it fails.
int linked_sales_read(porecp_run& r, ophead_row& head) {
    if (r.t.sales_head < 0) {
        const std::string path = std::string(r.s.op_dir) + "ophead.m";
        r.t.sales_head = dbi_open(path.c_str(), 1, 0, 1);
    }
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s", r.o.linked_sales_order);
    const int status =
        r.t.sales_head < 0 ? MISSING : dbi_read(r.t.sales_head, DBI_EQUAL, key, 1, 1, &head, sizeof head);
    if (status == LOCKED) fpopmsg("back_to_back_locked", rtrim(key));
    else if (status < 0) fpopmsg("back_to_back_missing", rtrim(key));
    return status;
}

// The back-to-back side of the order chosen: its linked sales order is
// held while its lines are received and shown on the form back_to_back;
// an order without one shows its back-to-back links, when it has any.
// False when the linked sales order is held by another user or missing:
// the order is not received then.
bool back_to_back_show(porecp_run& r) {
    if (!r.s.back_to_back) return true;
    const std::string order = text_of(r.o.header.order_no, 10);
    if (!r.o.linked_sales_order[0]) {
        if (b2b_link_find(order.c_str(), 2)) {
            b2b_browse(order.c_str(), 2, 0);
            useform(FORM);
        }
        return true;
    }
    ophead_row head{};
    if (linked_sales_read(r, head) < 0) return false;
    audit_sop_keep(SALES_AUDIT_SLOT, static_cast<char>(OPHEAD_FILE), reinterpret_cast<const char*>(&head));
    openform("back_to_back");
    r.o.sales_form = true;
    // The order's first address line names the customer it is for.
    putfield("back_to_back", "purchase_order", order, "sales_order", text_of(head.order_number, 11), "customer",
             text_of(head.customer, 9), "customer_name", text_of(head.address1, 34), "alpha_code",
             text_of(head.cust_alpha, 9));
    useform(FORM);
    if (r.s.deferred) dbi_unlock(r.t.sales_head, 0);
    return true;
}

// The end of an order with a linked sales order: a sales order waiting
// for its goods ('3', or '4' part despatched) whose lines are no longer
// back-ordered moves on ('2', '5'), its change audited; the sales order
// is let go.
void linked_sales_order_end(porecp_run& r) {
    if (!r.s.back_to_back || !r.o.linked_sales_order[0] || r.t.sales_head < 0) return;
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s", r.o.linked_sales_order);
    ophead_row head{};
    if (linked_sales_read(r, head) >= 0) {
        const char st = head.status[0];
        const bool waiting = st == '3' || st == '4';
        if (waiting && !any_sales_line(r, key, [](const opdet_row& l) { return l.line_state[0] == 'B'; })) {
            audit_sop_keep(SALES_AUDIT_SLOT, static_cast<char>(OPHEAD_FILE), reinterpret_cast<const char*>(&head));
            head.status[0] = st == '3' ? '2' : '5';
            const int written = dbi_rewrt(r.t.sales_head, &head, sizeof head, 0);
            if (written < 0)
                fpopmsg("so_not_saved", rtrim(key), written);
            else
                audit_sop_amend(SALES_AUDIT_SLOT, static_cast<char>(OPHEAD_FILE),
                                reinterpret_cast<const char*>(&head));
        }
    }
    dbi_unlock(r.t.sales_head, 0);
}

// Releases one back-to-back sales order for the goods received: its
// status moves on when every line is covered, and despatch follows.
void sales_order_release(porecp_run& r, const std::string& order) {
    const std::string path = std::string(r.s.op_dir) + "ophead.m";
    dbi_handle heads(dbi_open(path.c_str(), 1, 0, 1));
    if (!heads.ok()) return;
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s", order.c_str());
    ophead_row head{};
    // The clerk is told before each new try; a run without one gives up
    // after about a minute.
    row_lock_policy policy;
    policy.popup = "order_locked";
    policy.popup_text = order.c_str();
    policy.give_up = [&] { runlog_write(fmsg("order_locked", order)); };
    const int status =
        wait_for_row_lock([&] { return dbi_read(heads.get(), DBI_EQUAL, key, 1, 1, &head, sizeof head); }, policy);
    if (status < 0) {
        if (status != LOCKED) fpopmsg("order_missing", order);
        return;
    }
    audit_sop_keep(SALES_AUDIT_SLOT, static_cast<char>(OPHEAD_FILE), reinterpret_cast<const char*>(&head));
    const char st = head.status[0];
    bool despatch = false;
    if (st >= '3' && st <= '6') {
        if ((st == '3' || st == '4') && sales_lines_covered(r, key)) head.status[0] = st == '3' ? '2' : '5';
        despatch = head.status[0] >= '4' && head.status[0] <= '6' && head.hold[0] != 'H' &&
                   sales_despatch_due(r, key);
        const int written = dbi_rewrt(heads.get(), &head, sizeof head, 0);
        if (written < 0) {
            // The order stays as it was: nothing to despatch from it.
            fpopmsg("so_not_saved", order, written);
            despatch = false;
        } else {
            audit_sop_amend(SALES_AUDIT_SLOT, static_cast<char>(OPHEAD_FILE), reinterpret_cast<const char*>(&head));
        }
    }
    dbi_unlock(heads.get(), 0);
    if (!despatch) return;
    const char* mode = r.s.despatch_n ? "N" : "I";
    if (!despatch_hook) {
        fpopmsg("despatch_not_in_use", order);
        return;
    }
    despatch_hook(mode, order.c_str());
}

void receipt_end(porecp_run& r) {
    porecp_save(r);
    if (r.s.print_grn == 'A' ||
        (r.s.print_grn == 'O' && poplist_keys({fmsg("print_f10_f1")}, {1, 10}) == 10)) {
        char heading[40];
        std::snprintf(heading, sizeof heading, "%-15.15s%-20.20s",
                      std::string(trim(fmsg("ship_ref_prompt"))).c_str(), r.rc.ship_ref);
        if (r.s.da0361 && porecp_wide())
            porecp_print_grn_locations(r.rc.transaction, r.t.receipt, heading, r.s.cost_currency_dp,
                                       r.s.stock_installed, r.t.line);
        else
            porecp_print_grn(r.rc.transaction, r.t.receipt, heading, r.s.cost_currency_dp, r.s.stock_installed,
                             r.s.value_stvaldec, r.t.line);
    }
    if (r.rc.returns && poplist_keys({fmsg("print_returns_note")}, {1, 10}) == 10) {
        if (return_note_hook)
            return_note_hook(r.rc.transaction, r.rc.deb_due_date);
        else
            fpopmsg("not_in_use");
    }
    if (r.s.da0615 && r.rc.returns) {
        const std::string type = value_of("PODEBTYPE");
        const bool offer = r.rc.last_return > 0 ? (type == "BOTH" || type == "RETURNED")
                                                : (type == "BOTH" || type == "NEGATIVE");
        if (offer && poplist_keys({fmsg("debit_f9_f1")}, {1, 9}) == 9) {
            porecp_reservation_remove(r.t.receipt, r.rc.transaction);
            // The receipt is stored before the debit notes begin: their
            // batch, its editor and its posting commit step by step by
            // themselves, so that no write of theirs or of the receipt
            // waits on the clerk at their screens.
            int levels = 0;
            for (; dbi_intrans(); ++levels)
                if (dbi_commitx() < 0) porecp_error_end(r, "receipt_not_saved", r.rc.transaction);
            // The debit notes have the screen to themselves.
            closform(FORM);
            if (debit_hook)
                debit_hook(r.rc.transaction, r.rc.deb_due_date);
            else
                fpopmsg("not_in_use");
            for (; levels > 0; --levels) dbi_beginx();
            r.rc.supp_ret_no[0] = r.rc.deb_due_date[0] = '\0';
            openform(FORM);
        }
    }
    if (!r.s.deferred) porecp_reservation_remove(r.t.receipt, r.rc.transaction);
    for (const std::string& order : r.rc.sales_orders) sales_order_release(r, order);
    r.rc.sales_orders.clear();
    order_unlock(r);
    if (!r.s.deferred) {
        if (dbi_commitx() < 0) fpopmsg("receipt_not_saved", r.rc.transaction);
    } else {
        while (dbi_intrans()) dbi_commitx();
        porech_release(r.t.lock, r.rc.transaction);
    }
}

// ---------------------------------------------------------------- the order loop

// The orders of the receipt, from the header's order on. False when the
// receipt was lost (its transaction gone).
bool orders_loop(porecp_run& r, int first_key) {
    bool first = true;
    int key = first_key;
    for (;;) {
        if (r.s.deferred && !porech_lock(r.t.lock, r.rc.transaction))
            porecp_error_end(r, "receipt_in_use", r.rc.transaction);
        if (r.o.sales_form) {
            closform("back_to_back");
            useform(FORM);
            r.o.sales_form = false;
        }
        // The fiscal values of the order received last go to its tax lines.
        if (!porecp_legal_apply(r)) porecp_error_end(r, "receipt_not_saved", r.rc.transaction);
        porecp_save(r);
        if (!first) {
            fkeys(fmsg("fkeys_6"));
            allowkey({1, 2, 4, 9, 0});
            key = getfield(FORM, 0, {{"po_number", "", field_ref(r.rc.order_no)}});
            allowkey({});
            if (key == 1) return true;
            if (key == 2) {
                order_browse(r);
                continue;
            }
            if (key != 9 && key != 4) continue;
        }
        const bool header_found = first && r.o.found;
        first = false;
        for (;;) {
            porecp_line_table_reset();
            if (!header_found || !r.o.found) {
                if (!order_choose(r)) {
                    porecp_release(r);
                    break;
                }
            }
            if (!back_to_back_show(r)) {
                order_unlock(r);
                r.o.found = false;
                porecp_release(r);
                break;
            }
            if (key == 4) {
                if (!r.rc.order_no[0]) {
                    fpopmsg("order_req");
                    break;
                }
                porecp_receive_all(r);
                if (r.t.sales_head >= 0) dbi_unlock(r.t.sales_head, 0);
                if (!r.s.deferred && !dbi_intrans()) return false;
                porecp_release(r);
                r.o.found = false;
                break;
            }
            int ended = 1;
            if (porecp_lines_count(r) > 0) ended = porecp_lines_enter(r);
            if (ended < 0) return false;
            linked_sales_order_end(r);
            // Ending an order with a linked sales order moves it on.
            if (r.o.linked_sales_order[0] && sales_lines_covered(r, r.o.linked_sales_order)) {
                // The status moves with the receipt's end (the list of orders).
                const std::string order(rtrim(r.o.linked_sales_order));
                if (std::find(r.rc.sales_orders.begin(), r.rc.sales_orders.end(), order) == r.rc.sales_orders.end())
                    r.rc.sales_orders.push_back(order);
            }
            r.o.found = false;
            if (r.o.pages == 0 && r.o.walking) continue;
            porecp_release(r);
            break;
        }
        r.rc.order_no[0] = '\0';
        putfield(FORM, "po_number", "");
    }
}

// ---------------------------------------------------------------- one receipt

// The header fields of a new receipt: with debit notes (DA0615) also the
// supplier's return number and the debit due date of its returns, with
// landed costs the shipment reference, read from field start (2: the
// supplier). The key that ended the read.
int header_fields(porecp_run& r, int start) {
    if (useform(FORM) != 0) return -1;
    screen_forms_select();
    int n = 0;
    usefield(++n, "pl_company", 0, field_ref(r.rc.company));
    usefield(++n, "supplier_no", 0, field_ref(r.rc.supplier));
    usefield(++n, "receipt_date", 0, field_ref(r.rc.date));
    usefield(++n, "comments", 0, field_ref(r.rc.comment));
    usefield(++n, "delivery_no", 0, field_ref(r.rc.delivery_no));
    usefield(++n, "lot_number", 0, field_ref(r.rc.lot));
    usefield(++n, "po_number", 0, field_ref(r.rc.order_no));
    if (r.s.da0615) {
        usefield(++n, "supp_ret_number", 0, field_ref(r.rc.supp_ret_no));
        usefield(++n, "deb_due_date", 0, field_ref(r.rc.deb_due_date));
    }
    if (r.s.landed_costs) usefield(++n, "ship_ref", 0, field_ref(r.rc.ship_ref));
    return newget(start, 0);
}

// The receipt header: number, fields and the order of the header. False
// when the clerk ends the program.
bool receipt_header(porecp_run& r) {
    r.rc = porecp_receipt{};
    r.o = porecp_order{};
    openform(FORM);
    header_show(r);
    char number[8] = "";
    for (;;) {
        fkeys(fmsg(r.s.deferred ? "fkeys_1_lookup" : "fkeys_1"));
        if (r.s.deferred)
            allowkey({1, 2, 6, 9, 0});
        else
            allowkey({1, 6, 9, 0});
        const int k = getfield(FORM, 0, {{"transaction_no", "", field_ref(number)}});
        allowkey({});
        if (k == 1) return false;
        porecp_bins_clear();
        if (k == 2) {
            // A receipt to carry on: its number without the type letter.
            char chosen[8];
            std::snprintf(chosen, sizeof chosen, "%c%-5.5s", r.s.type_letter, number);
            if (porecp_lookup(r.t.receipt, chosen)) std::snprintf(number, sizeof number, "%.5s", chosen + 1);
            useform(FORM);
            continue;
        }
        if (k == 6) {
            char next[8];
            if (porecp_next_number(r.t.receipt, next)) std::snprintf(number, sizeof number, "%s", next + 1);
            continue;
        }
        if (k != 9) continue;
        const std::string typed(trim(number));
        if (typed.empty()) continue;
        std::snprintf(r.rc.transaction, sizeof r.rc.transaction, "%c%-5.5s", r.s.type_letter, typed.c_str());
        if (!r.s.deferred) {
            // The reservation is saved at once: it holds the number while
            // the receipt is entered, and the receipt's writes are saved as
            // they are made, so that no clerk waits for another's. One left
            // by a clerk whose program ended is taken over.
            if (porecp_reservation_take(r.t.receipt, r.rc.transaction) != 0) {
                fpopmsg("already_used", r.rc.transaction);
                continue;
            }
            dbi_beginx();
            r.rc.line_counter = 0;
        } else {
            if (porech_in_use(r.t.lock, r.rc.transaction)) {
                fpopmsg("receipt_in_use", r.rc.transaction);
                continue;
            }
            dbi_discrete_beginx();
            const int claimed = porech_claim(r.t.lock, r.rc.transaction);
            dbi_discrete_commitx();
            if (!porech_lock(r.t.lock, r.rc.transaction)) {
                fpopmsg("receipt_in_use", r.rc.transaction);
                continue;
            }
            // Every end of a receipt erases its row: one found, and had,
            // is left by a clerk whose program ended.
            if (claimed == DUPLICATE) runlog_write(fmsg("reservation_taken_over", r.rc.transaction));
            porecp2_row first{};
            if (porecp_read(r.t.receipt, r.rc.transaction, 0, first, nullptr)) {
                r.rc.continued = true;
                r.rc.line_counter = porecp_last_seq(r.t.receipt, r.rc.transaction);
                std::snprintf(r.rc.supplier, sizeof r.rc.supplier, "%s", text_of(first.supp_no, 10).c_str());
                std::snprintf(r.rc.date, sizeof r.rc.date, "%s", text_of(first.date_received, 10).c_str());
                std::snprintf(r.rc.company, sizeof r.rc.company, "%s", text_of(first.pl_company, 9).c_str());
                std::snprintf(r.rc.comment, sizeof r.rc.comment, "%s", text_of(first.comment, 22).c_str());
                std::snprintf(r.rc.delivery_no, sizeof r.rc.delivery_no, "%s",
                              text_of(first.delivery_number, 21).c_str());
            }
        }
        break;
    }
    putfield(FORM, "transaction_no", r.rc.transaction + 1);

    if (!r.rc.continued) {
        std::snprintf(r.rc.date, sizeof r.rc.date, "%s", datconv(today()).c_str());
        std::snprintf(r.rc.company, sizeof r.rc.company, "%.9s", _wdname);  // the run keeps 9 characters
    }
    gettime();
    std::snprintf(r.rc.time, sizeof r.rc.time, "%s", systime);
    if (r.s.da0526) putfield(FORM, "receipt_time_msg", fmsg("receipt_time"));
    int start = 1;
    for (;;) {
        fkeys(fmsg("fkeys_2"));
        allowkey({1, 2, 4, 9, 0});
        int k;
        if (r.rc.continued) {
            supplier_read(r);
            putfield(FORM, "pl_company", r.rc.company, "supplier_no", r.rc.supplier, "receipt_date", r.rc.date,
                     "comments", r.rc.comment, "delivery_no", r.rc.delivery_no);
            k = getfield(FORM, 0, {{"po_number", "", field_ref(r.rc.order_no)}});
        } else {
            if (r.s.landed_costs) putfield(FORM, "ship_ref_prompt", fmsg("ship_ref_prompt"));
            k = header_fields(r, start);
            start = 1;
        }
        allowkey({});
        if (k == 1) {
            // The number is given back: its reservation goes. One that
            // cannot go (its erase or commit failing) only leaves the
            // number unused, as a receipt left at a lost connection would.
            if (!r.s.deferred) {
                porecp_reservation_remove(r.t.receipt, r.rc.transaction);
                dbi_commitx();
            } else {
                porech_unlock(r.t.lock);
                porech_release(r.t.lock, r.rc.transaction);
                while (dbi_intrans()) dbi_commitx();
            }
            closform(FORM);
            return true;
        }
        if (k == 4 && !r.rc.order_no[0]) {
            fpopmsg("order_req");
            continue;
        }
        if (k == 2) {
            if (fieldnum == (r.rc.continued ? 1 : 7)) {
                order_browse(r);
            } else {
                fpopmsg("no_browse_fld");
            }
            continue;
        }
        if (k != 9 && k != 4) continue;
        // Validation: the order first, then company and supplier.
        r.o.found = false;
        if (r.rc.order_no[0]) {
            if (!order_choose(r)) continue;
        }
        if (!company_valid(r.rc.company)) {
            fpopmsg("company_invalid", r.rc.company);
            continue;
        }
        if (!supplier_read(r)) {
            // The clerk is told, and put back on the supplier.
            if (r.rc.supplier[0]) fpopmsg("supplier_missing", r.rc.supplier);
            else fpopmsg("order_or_supplier");
            start = 2;
            continue;
        }
        if (r.s.deferred) {
            porech_unlock(r.t.lock);
            while (dbi_intrans()) dbi_commitx();
        } else {
            porecp_save(r);
        }
        if (!orders_loop(r, k)) {
            // What the failed stock update wrote is taken back; the lines
            // saved before it stay, and the reservation goes.
            while (dbi_intrans()) dbi_abortx();
            if (!r.s.deferred) porecp_reservation_remove(r.t.receipt, r.rc.transaction);
            order_unlock(r);
            closform(FORM);
            return true;
        }
        receipt_end(r);
        closform(FORM);
        return true;
    }
}

}  // namespace

int vstr_porecp(program_params p) {
    porecp_run& r = run;
    const std::string first = p[0];
    if (getco("PO", 0, 1) < 0) {
        pop_a(dbi_errmsg());
        finish(1);
    }
    r.s.da0569 = using_project("DA0569", 0) != 0;
    if (!r.s.da0569) {
        if (!first.empty() && first != "N") {
            fpopmsg("invalid_parameter", first);
            finish(1);
        }
    } else {
        if (!first.empty() && first != "Y" && first != "N") {
            fpopmsg("invalid_args", first);
            finish(1);
        }
        std::snprintf(r.s.order_type, sizeof r.s.order_type, "%s", p[1]);
        if (r.s.order_type[0] && !narr_code_check("061", r.s.order_type, 0, 0)) {
            fpopmsg("po_type_invalid", r.s.order_type);
            finish(1);
        }
    }
    r.s.despatch_n = !first.empty() && first[0] == 'N';
    setapp("po", "purchase_receipts", 0);
    blkscn();
    header(fmsg("title"), "6.242.1.14");
    settings_read(r);
    stock_settings_read(r);
    tables_open(r);
    openform(FORM);
    r.rows = arraylim("product");
    if (r.rows <= 0) {
        fpopmsg("div_invalid");
        finish(1);
    }
    closform(FORM);
    while (receipt_header(r)) {
    }
    finish(0);
}
