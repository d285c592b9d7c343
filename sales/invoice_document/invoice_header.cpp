// The header of a numbered invoice or credit note: its dates, the VAT
// register that governs its VAT, the cleared totals and slots, the billed
// customer and the addresses, and its currency, decimals and rate.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currencies.h"
#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/currencies/currency_rate.h"
#include "common/ledgers/nominal_codes/nl_valid_context.h"
#include "common/ledgers/nominal_validation/nl_context.h"
#include "common/ledgers/nominal_validation/nominal_validation.h"
#include "common/postings/sales_invoice_posting/invoice_rows.h"
#include "common/ledgers/vat_register/vat_registers.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "common/tax/excise/excise.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/after_commit.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "platform/tax/tax.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/calendar.h"
#include "records/catalogue/system_keys.h"
#include "records/services/address_postcode.h"
#include "records/services/record_services.h"
#include "records/services/using.h"
#include "sales/invoice_document/invoice_document.h"
#include "sales/invoice_run/invoice_run_context.h"
#include "sales/order_print_fields/order_print_fields.h"
#include "tables/vat_registers.h"

namespace {

const invp_document_services* services = nullptr;

bool blank(std::string_view s) { return trim(s).empty(); }

std::string text_of(std::string_view s) { return std::string(trim(s)); }

// The date days after date (DD/MM/YY); blank for an invalid date or a
// result of day 0.
void date_after(char* out, size_t size, const char* date, int days) {
    const long day = datchk(trim(std::string_view(date)));
    const std::string text = day > 0 ? datconv(day + days) : std::string();
    std::snprintf(out, size, "%s", text.c_str());
}

bool read_customer(const invoice_run_context& ctx, const std::string& account, slcust_row& row) {
    row = slcust_row{};
    if (account.empty() || ctx.slcust_handle < 0) return false;
    char key[16] = {};
    std::snprintf(key, sizeof key, "%s", account.c_str());
    return ARead(ctx.slcust_handle, DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0;
}

// The tax registrations of a customer into x; zeros when it has none or
// Indian sales taxes are not in use.
void tax_registrations(const std::string& account, slcust_x& x) {
    x = slcust_x{};
    if (using_da0689()) invp_customer_tax_registrations(account, 1, x);
}

// The five address lines of a customer row: its name and four lines, the
// blanks a placed postcode left behind taken off.
void customer_lines(const slcust_row& c, char (*lines)[35]) {
    const char* source[5] = {c.name, c.address1, c.address2, c.address3, c.address4};
    for (int i = 0; i < 5; ++i)
        std::snprintf(lines[i], 35, "%s", std::string(rtrim(field_text(source[i], 34))).c_str());
}

void header_lines(const ophead_row& h, char (*lines)[35]) {
    const char* source[5] = {h.address1, h.address2, h.address3, h.address4, h.address5};
    for (int i = 0; i < 5; ++i) std::snprintf(lines[i], 35, "%s", std::string(field_text(source[i], 34)).c_str());
}

void document_dates(invoice_run_context& ctx) {
    const ophead_row& h = ctx.order_header;
    // A run's document printed again bears the date it was made with.
    if (ctx.reprinting && !ctx.instant_mode && !blank(field_text(h.invoice_date)))
        field_set(ctx.doc_date, field_text(h.invoice_date));
    else if (!blank(field_text(ctx.invoice_date)))
        field_set(ctx.doc_date, field_text(ctx.invoice_date));
    else
        field_set(ctx.doc_date, field_text(h.date_despatched));
    invp_doc_due_date(ctx);

    ctx.settle_date[0] = '\0';
    const int days = h.settlement_days;
    const double percent = h.settlement_percent;
    if (ctx.settle_disc_total) {
        if (days > 0)
            date_after(ctx.settle_date, sizeof ctx.settle_date, ctx.doc_date, days);
        else if (percent > 0)
            field_set(ctx.settle_date, field_text(ctx.due_date));
    }
    for (auto& level : ctx.settle_level_dates) level[0] = '\0';
    if (intphase_check() && ctx.settle_disc_total) {
        const int level_days[3] = {h.settle_days1, h.settle_days2, h.settle_days3};
        const double level_percent[3] = {h.settle_percent1, h.settle_percent2, h.settle_percent3};
        for (int i = 0; i < 3; ++i) {
            if (level_days[i] > 0)
                date_after(ctx.settle_level_dates[i], sizeof ctx.settle_level_dates[i], ctx.doc_date, level_days[i]);
            else if (level_percent[i] > 0)
                field_set(ctx.settle_level_dates[i], field_text(ctx.due_date));
        }
    }
}

void vat_register(invoice_run_context& ctx) {
    if (!ctx.vat_register_on) return;
    const std::string code = text_of(field_text(ctx.order_header_x.vat_register));
    ctx.vat_register_kind = 'N';
    ctx.doc_vat_register[0] = ctx.doc_normal_register[0] = '\0';
    if (!code.empty()) {
        ceregs_row reg{};
        if (vatreg_allowed(code.c_str(), &reg, 0, "NCP")) {
            const char type = reg.type[0];
            field_set(ctx.doc_vat_register, code);
            if (type == 'P' || type == 'C') {
                const std::string normal = text_of(field_text(reg.normal_register));
                ceregs_row normal_row{};
                if (!normal.empty() && vatreg_allowed(normal.c_str(), &normal_row, 0, "N")) {
                    ctx.vat_register_kind = type;
                    field_set(ctx.doc_normal_register, normal);
                } else {
                    if (ctx.instant_mode) fpopmsg("invalid_normal_reg", normal);
                    ctx.doc_vat_register[0] = '\0';
                }
            }
        } else if (ctx.instant_mode) {
            fpopmsg("invalid_vat_reg", code);
        }
    }

    ctx.nl_vat_acc[0] = '\0';
    if (ctx.vat_register_kind == 'P' && !blank(field_text(ctx.pending_vat_acc))) {
        nl_valid_context nl{};
        nl_open_files(-1, &nl, 0);
        char account[32] = {};
        std::snprintf(account, sizeof account, "%s", ctx.pending_vat_acc);
        char record[1192];
        if (nl_validate_code(account, record, &nl, nullptr) == NL_VALID) field_set(ctx.nl_vat_acc, account);
        nl_close_files(&nl);
    }
    if (!blank(field_text(ctx.company_letter))) ctx.nl_vat_acc[0] = ctx.company_letter[0];
}

void clear_document(invoice_run_context& ctx) {
    ctx.doc_goods_total = ctx.doc_vat_total = ctx.doc_gross_total = ctx.doc_cost_total = 0;
    ctx.doc_list_value_total = ctx.doc_contra_vat_total = 0;
    ctx.doc_surcharge_total = ctx.doc_excise_total = ctx.doc_excise_base_total = 0;
    ctx.order_doc_count = 0;
    taxcode_totals_clear(ctx.excise_slots);
    pack_counts_clear(ctx.package_slots);
    for (double& total : ctx.unit_totals) total = 0;
    std::memset(ctx.tax_address_blocks, 0, sizeof ctx.tax_address_blocks);
    for (invp_vat_slot& slot : ctx.vat_slots) {
        slot = invp_vat_slot{};
        slot.vat_code[0] = '}';
    }
    ctx.dist_row_count = 0;
    ctx.dist_part = 1;
    // The nominal distribution of the document starts empty.
    if (ctx.invoice_work_table >= 0) {
        char key[256] = {};
        while (dbi_read(ctx.invoice_work_table, DBI_FIRST, key, 1, 1, nullptr, 0) >= 0)
            if (dbi_erase(ctx.invoice_work_table, 0) < 0) break;
    }
}

// The VAT registration and exemption numbers of a customer row.
constexpr int CUST_VAT_REG_NO = 691, CUST_VAT_EXEMPT_NO = 708, CUST_VAT_NO_WIDTH = 16;

void addresses(invoice_run_context& ctx) {
    const ophead_row& h = ctx.order_header;
    const std::string customer = text_of(field_text(h.customer));
    const std::string invoice = text_of(field_text(h.invoice_account));
    const std::string statement = text_of(field_text(h.statement_account));
    const bool own_postcode = using_da0820() != 0;
    header_lines(h, ctx.invoice_address);
    ctx.invoice_postcode[0] = ctx.statement_postcode[0] = '\0';
    if (own_postcode) field_set(ctx.invoice_postcode, text_of(field_text(ctx.order_header_x.postcode)));

    const std::string billed = !statement.empty() ? statement : !invoice.empty() ? invoice : customer;
    field_set(ctx.billed_account, billed);
    {
        slcust_row row{};
        const bool found = read_customer(ctx, billed, row);
        field_set(ctx.cust_vat_reg_no, found ? row_text_at(&row, CUST_VAT_REG_NO, CUST_VAT_NO_WIDTH) : "");
        field_set(ctx.cust_vat_exempt_no, found ? row_text_at(&row, CUST_VAT_EXEMPT_NO, CUST_VAT_NO_WIDTH) : "");
    }

    slcust_row last{};
    bool last_read = read_customer(ctx, customer, ctx.customer);
    if (last_read) last = ctx.customer;
    tax_registrations(customer, ctx.customer_x);
    ctx.invoice_customer_x = ctx.customer_x;

    if (!statement.empty() && statement != customer) {
        if (invoice != statement && !invoice.empty()) {
            slcust_row row{};
            last_read = read_customer(ctx, statement, row);
            if (last_read) last = row;
            field_set(ctx.statement_account, statement);
            customer_lines(row, ctx.statement_address);
            field_set(ctx.statement_postcode, text_of(field_text(row.postcode)));
        } else {
            field_set(ctx.statement_account, invoice);
            std::memcpy(ctx.statement_address, ctx.invoice_address, sizeof ctx.statement_address);
            field_set(ctx.statement_postcode, field_text(ctx.invoice_postcode));
        }
    } else {
        field_set(ctx.statement_account, customer);
        header_lines(h, ctx.statement_address);
        field_set(ctx.statement_postcode, field_text(ctx.invoice_postcode));
    }

    ctx.doc_currency[0] = '\0';
    if (last_read) field_set(ctx.doc_currency, text_of(field_text(last.currency)).substr(0, 3));
    if (blank(field_text(ctx.doc_currency))) field_set(ctx.doc_currency, text_of(syskey_value("BASECURR")).substr(0, 3));

    if (!invoice.empty()) {
        slcust_row row{};
        if (read_customer(ctx, invoice, row)) {
            // Where the postcode has no line of its own, the site's POSTCODE
            // places it in the fourth line.
            if (!own_postcode) addr_postcode_fmt(reinterpret_cast<char*>(&row), "OP");
            customer_lines(row, ctx.invoice_address);
            if (own_postcode) field_set(ctx.invoice_postcode, text_of(field_text(row.postcode)));
            tax_registrations(invoice, ctx.invoice_customer_x);
        }
    }

    // The sales-tax library's address blocks: the order's delivery
    // address, the invoice address and the statement address, each by the
    // country of its account.
    if (using_da0263()) {
        auto block = [](const std::string& account, const char (*lines)[35], char* out) {
            if (account.empty()) return;
            const int country = GetCountryInd(account.c_str());
            TaxFormatAddress(country, lines[0], lines[1], lines[2], lines[3], lines[4], out);
        };
        char order_lines[5][35];
        header_lines(h, order_lines);
        block(customer, order_lines, ctx.tax_address_blocks[0]);
        block(invoice, ctx.invoice_address, ctx.tax_address_blocks[1]);
        block(text_of(field_text(ctx.statement_account)), ctx.statement_address, ctx.tax_address_blocks[2]);
    }
}

// The list of the document's amounts in the alternative print currency:
// under rate records it starts from the order's header extension and its
// header (the rate fixed on the order, the customer's setup); otherwise the
// document prints no alternative amounts, whatever the previous one did.
void alternative_print_list(invoice_run_context& ctx) {
    ctx.doc_decimals = ctx.local_decimals;
    if (using_da0659()) {
        op_doc_list(&ctx.order_header_x, OP_DOC_EXTENSION, ctx.doc_decimals);
        op_doc_list(&ctx.order_header, OP_DOC_START, ctx.doc_decimals);
    } else {
        op_doc_list(nullptr, OP_DOC_OFF, ctx.doc_decimals);
    }
}

// The document's rate through the rate records, from the document currency
// into the base currency at the rate date. No rate: the service's message
// (a pop-up in instant mode, else a run-log line) and false. The plain rate,
// its operator and factor are the record's single rate, for the units that
// convert by the factor.
bool rate_by_record(invoice_run_context& ctx, const std::string& base, const std::string& currency,
                    const std::string& type, const std::string& date) {
    const int popup = ctx.instant_mode ? 1 : 0;
    if (curr_convert_by_type(base.c_str(), currency.c_str(), type.c_str(), ctx.rate_year, ctx.rate_period,
                             date.c_str(), "", popup, popup ? 0 : 1) != 0)
        return false;
    ctx.doc_rate_record = curr_last_rate();
    ctx.doc_decimals = curr_decimals(currency.c_str());
    const double rate = curr_effective_rate(&ctx.doc_rate_record);
    ctx.doc_rate_operator = curr_rate_operator(&ctx.doc_rate_record)[0] == '/' ? '/' : '*';
    ctx.doc_rate = rate;
    // Document units per base unit.
    ctx.doc_rate_factor = rate > 0 ? (ctx.doc_rate_operator == '/' ? rate : 1 / rate) : 0;
    return true;
}

// The document's currency and its rate at the rate date; false when the
// currency has no rate then (after its message).
bool currency_and_rate(invoice_run_context& ctx) {
    ctx.doc_decimals = ctx.local_decimals;
    ctx.doc_rate = 1;
    ctx.doc_rate_operator = '*';
    ctx.doc_rate_factor = 1;
    ctx.doc_rate_record = rate_record{};
    ctx.rate_date[0] = ctx.rate_year[0] = ctx.rate_period[0] = '\0';
    const std::string base = text_of(syskey_value("BASECURR"));
    if (text_of(field_text(ctx.doc_currency)) == base) ctx.doc_currency[0] = '\0';
    const std::string currency = text_of(field_text(ctx.doc_currency));
    if (currency.empty()) return true;

    std::string date = datconv(today());
    if (!ctx.instant_mode) {
        if (!blank(field_text(ctx.effective_date)))
            date = text_of(field_text(ctx.effective_date));
        else if (!blank(field_text(ctx.sl_period_end)))
            date = text_of(field_text(ctx.sl_period_end));
    }
    field_set(ctx.rate_date, date);
    char period[8] = {}, year[8] = {};
    if (cal_period_of(date.c_str(), period, year) && year[0]) {
        field_set(ctx.rate_period, field_text(period, sizeof period).substr(0, 2));
        field_set(ctx.rate_year, field_text(year, sizeof year).substr(0, 2));
    } else {
        field_set(ctx.rate_period, field_text(ctx.sl_period).substr(0, 2));
        field_set(ctx.rate_year, field_text(ctx.sl_year).substr(0, 2));
    }
    const std::string type = text_of(field_text(ctx.sl_curr_type));
    if (using_da0659()) return rate_by_record(ctx, base, currency, type, date);
    // The rate of the document's currency against the base currency, as
    // the rates are kept and as the order side looks them up.
    const int found =
        currency_period_rate(currency.c_str(), ctx.rate_year, base.c_str(), type.c_str(), ctx.rate_period, date.c_str(), "");
    if (found == -1 || found == -3) {
        // A run without a user has nobody to show it to: its run log says
        // it. Within the order's transaction (its number taken) the clerk
        // is told once the transaction has ended and the customer rows the
        // order held are let go, so that nobody waits on his answer.
        if (user_present() && dbi_intrans()) {
            dbi_after_end([&ctx, year = std::string(ctx.rate_year), currency, type](bool) {
                if (ctx.units.let_go_customers) ctx.units.let_go_customers(ctx);
                fpopmsg("rate_missing", year, currency, type);
            });
        } else if (user_present())
            fpopmsg("rate_missing", ctx.rate_year, currency, type);
        else
            runlog_write(fmsg("rate_missing", ctx.rate_year, currency, type));
        return false;
    }
    ctx.doc_decimals = curr_decimals(currency.c_str());
    double rate = curr_rate_now.rate;
    if (std::strncmp(ctx.order_header.order_number, "CN", 2) == 0 && ctx.credit_note_rate > 0)
        rate = ctx.credit_note_rate;
    if (rate == 0 || !std::isfinite(rate)) rate = 1;
    ctx.doc_rate = rate;
    ctx.doc_rate_operator = curr_rate_now.operator_ == '/' ? '/' : '*';
    // Document units per base unit.
    double factor = ctx.doc_rate_operator == '/' ? rate : 1 / rate;
    if (!ctx.exch_round_off) factor = pellround(factor, 6);
    ctx.doc_rate_factor = factor;
    return true;
}

// The order's legal-paper header and, from it, the document's contra
// accounts (legal papers on documents).
void legal_papers(invoice_run_context& ctx) {
    ctx.legal_header = opheadl_row{};
    if (!using_legal_paper_doc()) return;
    char key[16] = {};
    std::snprintf(key, sizeof key, "%-10.10s", ctx.order_header.order_number);
    const errcode_kept kept;
    if (!lp_record_read(LP_READ_EQUAL, 0, key, 0, &ctx.legal_header, LP_ORDER_HEAD)) ctx.legal_header = opheadl_row{};
    if (ctx.units.contra_accounts) ctx.units.contra_accounts(ctx);
}

}  // namespace

bool invp_customer_tax_registrations(const std::string& account, int slot, slcust_x& x) {
    constexpr int SLCUST_FILE = 18, SLCTAX_FILE = 873;
    x = slcust_x{};
    if (account.empty()) return false;
    char key[16] = {};
    std::snprintf(key, sizeof key, "%-8.8s", account.c_str());
    slcust_row row{};
    const errcode_kept kept;
    FXMarkColumns(SLCUST_FILE, SLCTAX_FILE);
    if (FileReadx(SLCUST_FILE, slot, -1, 'D', 1, key, 0, &row, &x, 0, sizeof row, sizeof x)) return true;
    x = slcust_x{};
    return false;
}

void invp_document_set_services(const invp_document_services* s) {
    hook_note("invp_document_set_services", s != nullptr);
    services = s;
}

const invp_document_services* invp_document_get_services() { return services; }

int invp_doc_due_date(invoice_run_context& ctx) {
    const ophead_row& h = ctx.order_header;
    // With bills of exchange an order without due date or payment category
    // is paid in the company's own credit category.
    ophead_x& x = ctx.order_header_x;
    if (using_da0417() && blank(field_text(h.due_date)) &&
        blank(field_text(x.payment_category, sizeof x.payment_category)))
        field_set(x.payment_category, sizeof x.payment_category, text_of(syskey_value("SLCREDCAT") ? syskey_value("SLCREDCAT") : "").substr(0, 4));
    if (!blank(field_text(h.due_date))) {
        field_set(ctx.due_date, field_text(h.due_date));
    } else if (ctx.is_credit_note) {
        field_set(ctx.due_date, field_text(ctx.doc_date));
    } else {
        // An invoice always falls due: by the customer's credit category,
        // on its own date when no category gives it days.
        ctx.due_date[0] = '\0';
        const std::string account = text_of(field_text(h.customer));
        char due[13] = {};
        if (services && services->credit_due_date) {
            if (services->credit_due_date(ctx, account.c_str(), due) == 0)
                field_set(ctx.due_date, field_text(due, sizeof due));
        } else if (invp_credit_due_date(ctx, account.c_str(), due) == 0) {
            field_set(ctx.due_date, field_text(due, sizeof due));
        }
    }
    return 0;
}

int invp_doc_header(invoice_run_context& ctx) {
    document_dates(ctx);
    vat_register(ctx);
    clear_document(ctx);
    addresses(ctx);
    alternative_print_list(ctx);
    if (!currency_and_rate(ctx)) return INVP_NO_RATE;
    legal_papers(ctx);
    return 0;
}
