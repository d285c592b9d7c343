// vstr_opord: the start of a run (parameter, settings, tables) and the
// cycle of one order through the screens.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currencies.h"
#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/currencies/currency_rate.h"
#include "common/orders/document_numbers/order_numbering.h"
#include "common/orders/order_browses/order_browses.h"
#include "common/orders/order_input/customer_balance.h"
#include "common/orders/order_input/order_input_services.h"
#include "common/orders/order_values/order_values.h"
#include "common/screens/edition/edition_config.h"
#include "common/screens/startup/programs.h"
#include "common/stock/free_quantity/free_quantity.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "common/stock/units/unit_records.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "common/tax/ec_trade/ec_party.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/after_commit.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/db/first_write.h"
#include "platform/screen/screen.h"
#include "platform/tax/tax.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/close_all.h"
#include "records/services/narrative_codes.h"
#include "records/services/record_services.h"
#include "records/services/using.h"
#include "sales/charges/engine_caches.h"
#include "sales/order_entry/order_entry_internal.h"

namespace {

// The value of a key without trailing blanks ("" when missing).
std::string value_of(const char* name) { return std::string(rtrim(syskey_get(name, "00"))); }

// The comparison is exact in case, so "YES" followed by blanks counts as yes, while "yes" or a
// missing key counts as no.
bool yes(const char* name) { return value_of(name) == "YES"; }

// The value of a key, "" when missing, into out.
void key_text(const char* name, char* out, size_t size) { std::snprintf(out, size, "%s", syskey_get(name, "00")); }

// Opens file in slot 1 for the run; a failure ends the program naming the
// table.
constexpr int SETTLEMENT_CATEGORY_FILE = 698;  // cesett.m
constexpr int ORIGINAL_LINE_FILE = 1168;       // oporigx.m
constexpr int SECTION_FILE = 1169;             // opsect.m

// Since opord_fatal never returns, a caller gets only a usable handle and need not test it. Opens
// that need another reaction to a failure call FileOpen or dbi_open themselves.
int32_t open_file(int file, int slot = 1) {
    const int h = FileOpen(file, slot);
    if (h < 0) opord_fatal("file_open_failed", FileName(file));
    return h;
}

}  // namespace

// The precision limits the read to width characters, so a fixed-width field needs no terminator.
// Only trailing blanks go: "AB12      " with width 10 gives "AB12", and an all-blank field gives
// "", which callers test as "not filled". The buffer cuts longer text at 127 characters.
const char* opord_text(const char* field, int width) {
    static char out[128];
    std::snprintf(out, sizeof out, "%.*s", width, field);
    size_t n = std::strlen(out);
    while (n > 0 && out[n - 1] == ' ') out[--n] = '\0';
    return out;
}

namespace {
// The sales-tax library is let go at every end of the program.
bool tax_library_connected = false;
// Several ends can reach this one after the other, such as opord_fatal and then the finish
// handler. Clearing the flag makes each call after the first do nothing, so the handles are
// disconnected once.
void tax_library_release() {
    if (tax_library_connected) DisconnectTAXHandles();
    tax_library_connected = false;
}
}  // namespace

// The clerk sees the message before anything is torn down. The tax library must be released before
// aborterr, because control does not come back from there.
void opord_fatal(const char* key, const char* argument) {
    fpopmsg(key, argument);
    tax_library_release();
    // The run log says why the clerk's program ended.
    aborterr(fmsg(key, argument));
}

// Differs from opord_fatal in that oi_system_error tells the clerk; the same status then goes into
// the text given to aborterr.
void opord_system_error(int status) {
    oi_system_error(status);
    tax_library_release();
    aborterr(fmsg("system_error", status));
}

// The order of the reads matters, as later settings build on earlier ones: the parameter and mode
// decide the free-quantity formula, quotation days and labels, back_orders decides std_alloc, and
// stock_installed decides multi_unit, which in turn decides price_list_pricing.
void opord_settings_load(opord_run& r, const char* parameter) {
    opord_settings& s = r.s;
    // s.tax_library says that the project is in use, tax_library_connected that the connection was
    // made; only the second decides whether there is something to disconnect.
    s.tax_library = using_project("DA0263", 0) != 0;
    if (s.tax_library) tax_library_connected = ConnectTAXHandles() != 0;
    // Ends that do not pass through this program's own (a bad stock key
    // found by the stock settings) let the library go as well.
    if (tax_library_connected) onfinish(0, tax_library_release);
    s.kind = opord_mode_of(parameter);
    if (s.kind.mode == 0) {
        fpopmsg("illegal_parameter", parameter ? parameter : "");
        finish(1);
    }
    // The accepted parameters are empty or one letter, so two bytes hold them with the terminator.
    // Later tests for an empty parameter mean "sales orders".
    std::snprintf(s.parameter, sizeof s.parameter, "%s", parameter);
    order_letter[0] = s.kind.letter;
    order_browse_set_mode(order_letter);
    setapp("op", s.kind.application, 10);

    static vestra_code_config config;
    sizecol_load_config(&config);
    key_text("OPFILESDD", s.order_dir, sizeof s.order_dir);
    // Product discounts stay off under project DA0514 whatever the key says; opord_main starts the
    // charge engine's caches under that same project.
    s.product_discount = yes("OPPRODDISC") && !using_project("DA0514", 0);
    s.order_discount = yes("OPORDDISC");
    s.stat_order = yes("OPSTATORD");
    s.show_vat = yes("OPSHOWVAT");
    s.decimal_point = *syskey_get("OPPLPOINT", "00") ? *syskey_get("OPPLPOINT", "00") : ' ';
    s.folio = yes("OPFOLIO");
    key_text("SLCRCHECK", s.slcrcheck, sizeof s.slcrcheck);
    const int credit_days = syskey_int("SLCREDDAYS", "00");
    s.fwd_days = syskey_int("OPFWDDAYS", "00");
    // The formula is read only for sales orders with both projects in use. A text that does not
    // parse ends the program here with status 1, so no order is entered under a half-read formula.
    if (s.parameter[0] == '\0' && using_project("DA0283", 0) && using_project("DA0546", 0)) {
        const std::string formula = syskey_get("OPCALCFQTY", "00");
        if (!fqty_formula_parse(formula.c_str(), s.free_qty_formula[0], s.free_qty_formula[1])) {
            fpopmsg("bad_system_key", "OPCALCFQTY", formula.c_str());
            finish(1);
        }
    }
    s.back_orders = yes("OPBACKORD");
    s.smt_disc = yes("OPSMTDISC");
    s.intphase = intphase_check();
    // In the interface phase these defaults stay 0, and opord_tables_open opens the settlement
    // category table instead.
    if (s.smt_disc && !s.intphase) {
        const std::string pc = syskey_get("OPSMTPC", "00");
        // The key has fixed positions: five characters of percentage, one separator that is
        // skipped, then up to two digits of days. "02.50 30" gives 2.5 percent and 30 days; "2.5"
        // is too short for the second part and gives 0 days.
        s.smt_percent = std::atof(pc.substr(0, 5).c_str());
        s.smt_days = pc.size() > 6 ? std::atoi(pc.substr(6, 2).c_str()) : 0;
    }
    s.margins = yes("OPORDMARG");
    key_text("OPSTDALL", s.std_alloc, sizeof s.std_alloc);
    if (!s.back_orders) std::snprintf(s.std_alloc, sizeof s.std_alloc, "E");
    // Only an explicit "NO" switches the check off; a missing key leaves it on.
    s.tran_code_check = value_of("OPTRANCO1") != "NO" ? -1 : 0;
    s.vat_amend = yes("OPVATAMEND");
    s.backorder_override = syskey_yes("OPBCKOVRDE", "00") != 0;
    s.backorder_limit = op_backorder_limit();
    // The suffix uses up part of the ten-character order number: a limit of 9 gives length 2,
    // which leaves 8 characters for a new number, and a limit of 10 gives 3 and leaves 7.
    s.suffix_length = opord_suffix_length(s.backorder_limit);
    s.use_next = syskey_yes("OPUSENEXT", "00") != 0;
    s.consolidate = yes("OPCONINV");
    s.outstanding = yes("OPOUTORD");
    if (s.kind.mode & OPMODE_QUOTATION) s.quote_days = syskey_int("OPQUOTDAYS", "00");
    s.labels = s.parameter[0] == '\0' && yes("OPLABELS");
    // The stock settings the lines are entered under (the stock queue among
    // them), loaded once for the run; bad stock keys end the program here
    // and a stock lock is put to the clerk before any order is touched.
    st_settings_load(-1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr, nullptr, nullptr, nullptr);
    key_text("OPCOSBRK", s.cost_break, sizeof s.cost_break);
    // A missing key counts as installed, unlike the keys read with yes(). This must be set before
    // opord_tables_open, which opens the stock tables only when it is true.
    s.stock_installed = value_of("ST_INSTAL") != "NO";
    s.multi_unit = opord_multi_unit(syskey_get("OPMULTUNIT", "00"), s.stock_installed);
    // The test covers both 0 and -1, so STPRODCONV is accepted only together with "MULTIPLE" or
    // "YES" in OPMULTUNIT. "SELL" also ends the program here, although it is enough for price-list
    // pricing below.
    if (s.multi_unit < 1 && syskey_yes("STPRODCONV", "00")) opord_fatal("STPRODCONV_incomp");
    s.price_list_pricing = yes("OPPLPRICE") && s.multi_unit != 0;
    const char* demand = syskey_get("OPINDEMAND", "00");
    // Anything but the two exact words, a missing key included, becomes "ASK". "NOUPDATE" with its
    // terminator just fills the nine bytes of demand_update.
    std::snprintf(s.demand_update, sizeof s.demand_update, "%s",
                  std::strcmp(demand, "UPDATE") == 0 || std::strcmp(demand, "NOUPDATE") == 0 ? demand : "ASK");
    if (s.stock_installed) {
        char same[32];
        key_text("OPSAMEWH", same, sizeof same);
        // This key is folded to upper case first, so "copy" works as well as "COPY". The cast to
        // unsigned char is needed because toupper is undefined for negative values.
        for (char* p = same; *p; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
        s.same_warehouse = std::strcmp(same, "COPY") == 0 ? 1 : std::strcmp(same, "SAME") == 0 ? 2 : 0;
    }
    s.btb = yes("OPPOBACK");
    s.max_number = 10;
    if (using_project("DA0746", 0) && using_project("DA0820", 0)) {
        const int n = syskey_int("OPMAXORDLN", "10");
        // A value outside 1 to 10 falls back to 10 and is not moved to the nearest bound: 7 stays
        // 7, but 0 and 11 both give 10.
        s.max_number = n < 1 || n > 10 ? 10 : n;
    }
    gettime();
    // The day is taken once, so a run that goes past midnight keeps its starting date and the
    // limits derived from it. With 30 credit days, credit_start is the day number 30 before today.
    s.today = today();
    s.credit_start = s.today - credit_days;
    s.forward_limit = s.today + s.fwd_days;
    s.stock_period = syskey_int("STPERIOD", "00");
    r.stock_installed_flag = s.stock_installed ? -1 : 0;
}

// Needs the settings loaded, because they decide which tables are opened. Handles of tables that
// are not in use keep their initial values.
void opord_tables_open(opord_run& r) {
    r.sysdir = dbi_open("sysdir.m", 1, 0, 1);
    if (r.sysdir < 0) opord_fatal("file_open_failed", "sysdir.m");
    order_handles& h = r.h;
    // The handles point into the run itself, so the run must stay where it is for as long as they
    // are used.
    h.sysdir = &r.sysdir;
    // The original-order records tie each line to the line the customer
    // ordered and to its section; the sections need them.
    if (using_da0282()) h.original_order = open_file(ORIGINAL_LINE_FILE);
    if (using_da0277()) h.section = open_file(SECTION_FILE);
    if (using_legal_paper_doc()) {
        // The legal papers name their suppliers (carriers) from the
        // purchase ledger.
        if (!yes("PL_INSTAL")) opord_fatal("need_AP");
        open_file(19);
        // These are opened in slot 2, and the returned handles are not kept; the call matters for
        // the open itself and for ending the program when it fails.
        for (int file : {90, 89, 81, 87}) open_file(file, 2);
        for (int file : {84, 82}) open_file(file);
    }
    if (using_legal_paper_india())
        for (int file : {188, 190, 191, 193, 199, 194, 253, 252, 251}) open_file(file);
    h.header = open_file(OPHEAD_FILE);
    char path[512];
    buildpath(path, "OPFILESDD", "ophead.m");
    r.hold = dbi_open(path, 1, 0, 1);
    if (r.hold < 0) opord_fatal("file_open_failed", "ophead.m");
    h.line = open_file(OPDET_FILE);
    if (r.s.stock_installed) {
        h.stock = open_file(8);
        h.unit_conv = open_file(21);
        h.warehouse = open_file(15);
        h.unit = unit_desc_open();
    }
    h.customer = open_file(18);
    buildpath(path, "SLFILESDD", "slcust.m");
    r.customer_hold = dbi_open(path, 1, 0, 1);
    if (r.customer_hold < 0) opord_fatal("file_open_failed", "slcust.m");
    h.item = open_file(76);
    h.price_list = FileOpen(12, 1);
    // Tested ahead of the general failure so that a price list locked by someone else is reported
    // as in use and not as a failed open.
    if (h.price_list == FLOCKED) aborterr(fmsg("file_in_use", "oplist.m"));
    if (h.price_list < 0) opord_fatal("file_open_failed", "oplist.m");
    h.discount = open_file(14);
    h.currency = cencur_file(1, 0);
    h.service = open_file(7);
    h.comment = open_file(23);
    h.pick = open_file(805);
    if (r.s.intphase) r.settlement = open_file(SETTLEMENT_CATEGORY_FILE);
    narr_cache_reset();
}

// The order currency must be set before the call. The decimal block is then filled from the
// currency that the look-up left in the formats, not from the order's own code.
void opord_formats_load(opord_run& r) {
    oi_order_formats_load(r.formats, r.o.currency.code);
    // The lines take the order's currency from the decimal block as well,
    // as direct documents do: it states a product's and a list's price in
    // the order's currency.
    decimals_block_load(r.decimals, std::string(field_text(r.formats.currency)).c_str(), r.formats.currency_dp);
}

void opord_exchange_rate(opord_run& r, const char* currency) {
    const errcode_kept kept;
    opord_order& o = r.o;
    // Everything is reset first, so that the early returns below cannot leave the rate of the
    // previous order behind.
    o.currency = order_currency{};
    o.rate = rate_record{};
    o.rate_found = false;
    std::snprintf(o.currency.code, sizeof o.currency.code, "%s", opord_text(currency, 3));
    if (!o.currency.code[0]) {
        opord_formats_load(r);
        return;
    }
    // The formats' look-up leaves the rate it found in the shared blocks.
    opord_formats_load(r);
    // A blank currency in the formats means that the look-up did not accept the code. The order's
    // code is blanked too, which makes opord_limit_in_order_currency leave limits unconverted.
    if (!r.formats.currency[0]) {
        o.currency.code[0] = '\0';
        return;
    }
    if (using_project("DA0659", 0)) {
        // A set-up that failed leaves a record that converts nothing.
        o.rate = curr_last_rate();
        // On this path the currency code is kept even when no usable rate was found; rate_found
        // alone tells the difference.
        o.rate_found = o.rate.rate > 0;
        return;
    }
    o.currency.op[0] = curr_rate_now.operator_;
    o.currency.rate = curr_rate_now.rate;
    o.rate_found = true;
}

double opord_limit_in_order_currency(const opord_order& o, double limit, int decimals) {
    // The markers -1 and -2 are not amounts, so they must come through unchanged; converting them
    // would turn them into ordinary limits.
    if (!*opord_text(o.currency.code, 3) || !o.rate_found || limit == -1 || limit == -2) return limit;
    const bool ledger_check =
        syskey_yes("SLCREDGEN", "00") || (using_project("DA0417", 0) && using_project("DA0799", 0));
    if (ledger_check && value_of("SLCREDCCY") == "CUSTOMER") return limit;
    if (using_project("DA0659", 0)) {
        // The limit is in the base currency: into the order currency, the
        // way round that the record was set up.
        rate_record record = o.rate;
        // Copied into a string because the next opord_text call overwrites the shared buffer;
        // without the copy the comparison would set the buffer against itself.
        const std::string target = opord_text(record.target, 3);
        if (target == opord_text(o.currency.code, 3))
            return curr_apply_rate(limit, &record, -2);
        return curr_apply_rate_inverse(limit, &record, -2);
    }
    // A rate of 0 counts as 1, which also avoids a division by zero. The operator leads from order
    // currency to base, so it is reversed here: a limit of 1000 at rate 1.25 becomes 1250 with '/'
    // and 800 otherwise.
    const double rate = o.currency.rate == 0 ? 1 : o.currency.rate;
    return pellround(o.currency.op[0] == '/' ? limit * rate : limit / rate, decimals);
}

namespace {
const opord_ec_services* ec_services = nullptr;
constexpr int EC_SALES_ORDER = 8;
}  // namespace

// Only the pointer is kept, so the structure must live as long as the calls may be used. The same
// holds for the transport planning calls.
void opord_set_ec_services(const opord_ec_services* services) {
    hook_note("opord_set_ec_services", services != nullptr);
    ec_services = services;
}

namespace {
const opord_tplan_services* tplan_services = nullptr;
}  // namespace

void opord_set_tplan_services(const opord_tplan_services* services) {
    hook_note("opord_set_tplan_services", services != nullptr);
    tplan_services = services;
}
const opord_tplan_services* opord_tplan() { return tplan_services; }
bool opord_tplan_used() { return using_da0746_da0820() != 0; }

int opord_ec_head_of(const ophead_row& header, int mode) {
    const errcode_kept kept;
    if (!ec_trade_in_use()) return 0;
    // A single missing call is treated like no registration at all. Only mode 0, where the clerk
    // asked for the screen, tells him; mode 1 returns 0 silently.
    if (!ec_services || !ec_services->head_screen) {
        if (mode == 0) fpopmsg("ec_trade_not_available");
        return 0;
    }
    // Each text is copied before the next opord_text call, or all three pointers would show the
    // statement account.
    const std::string number = opord_text(header.order_number, 10);
    const std::string customer = opord_text(header.customer, 8);
    const std::string statement = opord_text(header.statement_account, 8);
    return ec_services->head_screen(number.c_str(), customer.c_str(), statement.c_str(), EC_SALES_ORDER, mode);
}

int opord_ec_record_delete(const char* key, int kind) {
    const errcode_kept kept;
    if (!ec_trade_in_use() || !ec_services || !ec_services->record_delete) return 0;
    return ec_services->record_delete(key, kind);
}

void opord_ec_head(const opord_run& r, int mode) { opord_ec_head_of(r.o.header, mode); }

void opord_ec_delete_of(const ophead_row& header) {
    const std::string number = opord_text(header.order_number, 10);
    opord_ec_record_delete(number.c_str(), EC_SALES_ORDER);
}

void opord_ec_delete(const opord_run& r) { opord_ec_delete_of(r.o.header); }

int opord_hold(opord_run& r) {
    char key[OPHEAD_KEY_SIZE];
    // A number from which no key can be built is reported as MISSING, so callers handle it like an
    // order that is not on file.
    if (order_key(key, opord_text(r.o.number, 10)) != 0) return errcode = MISSING;
    return dbi_read(r.hold, DBI_EQUAL, key, 1, 1, nullptr, 0);
}

int opord_balance_hold(opord_run& r) {
    if (r.s.kind.mode & (OPMODE_STANDARD | OPMODE_QUOTATION)) return 0;
    if (r.customer_hold < 0 || !*opord_text(r.o.header.customer, 8)) return 0;
    const int status = oi_customer_balance_update_hold(&r.o.header, r.customer_hold, r.s.stat_order ? 1 : 0);
    // An account that is not on file leaves nothing to hold, so errcode is cleared and the write
    // may go on; any other negative status is passed on and fails it.
    if (status == MISSING) return errcode = 0;
    if (status < 0) return status;
    // Registered only once the row is held, and run whether the transaction commits or is given
    // up. The lambda keeps a reference to the run, which therefore has to outlive the transaction.
    dbi_after_end([&r](bool) { dbi_unlock(r.customer_hold, 0); });
    return 0;
}

// Both header handles are unlocked, because an unlock on the shared one leaves the run's own hold
// in place. The run's own handles start at -1 and are tested, so a table that was not opened is
// skipped.
void opord_release(opord_run& r) {
    dbi_unlock(r.h.header, 0);
    if (r.hold >= 0) dbi_unlock(r.hold, 0);
    if (r.customer_hold >= 0) dbi_unlock(r.customer_hold, 0);
    lp_record_unlock(1, 8);
}

void opord_main(const char* parameter) {
    // Static, so that the scope's lambdas below can use it without a capture and it still exists
    // while finish handlers run.
    static opord_run r;
    if (getco("OE", 0, 1) < 0) {
        pop_a(dbi_errmsg());
        finish(1);
    }
    opord_settings_load(r, parameter);
    opord_tables_open(r);
    if (using_project("DA0514", 0)) {
        // The charge engine's maps and rule caches live for the run and
        // go on every way out.
        CGInitCaches();
        onfinish(0, CGFreeCaches);
    }
    // No order is chosen yet, so the block starts with a blank currency and the local decimals;
    // opord_formats_load refills it for each order's currency.
    decimals_block_load(r.decimals, "", syskey_int("LOCALDEC", "00"));
    blkscn();
    openform("main_1");

    // The customer's row comes first in every transaction of the run that
    // writes (see opord_balance_hold).
    const dbi_first_write_scope balance_first([] { return opord_balance_hold(r); },
                                              [] { dbi_unlock(r.customer_hold, 0); });
    opord_next next = opord_next::number;
    // Each screen returns the step that follows, and the loop has no other exit than quit or an
    // end inside a screen. Both save and lines enter opord_save_pass.
    for (;;) {
        switch (next) {
            case opord_next::number: next = opord_number_screen(r); break;
            case opord_next::header: next = opord_header_form(r); break;
            case opord_next::details: next = opord_details_form(r); break;
            case opord_next::save:
            case opord_next::lines: next = opord_save_pass(r); break;
            case opord_next::finish: next = opord_finish_converted(r); break;
            case opord_next::quit:
                // Locks are released while the tables are still open, then the tables are closed.
                // The tax library's finish handler finds its flag cleared and does nothing more.
                opord_release(r);
                tax_library_release();
                close_all_tables();
                finish(0);
        }
    }
}

int vstr_opord(program_params params) {
    // No return statement is needed, since opord_main ends the process.
    opord_main(params[0]);
}
