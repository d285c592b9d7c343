/*
 * Writes one finished sales document from the run's work tables into slinv.m and its side tables,
 * then carries its totals into the customer rows. invp_slinv_write leads: it builds a header
 * template once, copies it into a row for each work row, fills the slots, and corrects the base
 * amounts of foreign documents once all rows are there. Only then come the sales analysis, the
 * customer cost or date, and the outstanding order values. The run context carries the totals,
 * handles and error count between the steps. invp_customers_hold can lock the customer rows in
 * advance by walking the same accounts, and invp_customers_let_go releases them.
 */
#include "sales/invoice_ledger/invoice_ledger_write.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/ledger_analysis/ledger_analysis.h"
#include "common/ledgers/rounding_rules/rounding_rules.h"
#include "common/postings/sales_invoice_posting/invoice_rows.h"
#include "common/postings/sales_invoice_posting/invoice_services.h"
#include "common/orders/line_values/line_values.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/print/runlog.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/record_services.h"
#include "records/services/using.h"
#include "sales/invoice_ledger/invoice_distribution.h"
#include "sales/invoice_run/invoice_engine.h"
#include "sales/invoice_run/invoice_run_context.h"
#include "tables/common_sales_invoice_posting.h"
#include "tables/vat_register.h"

using namespace invp_dist;

namespace {

constexpr int SLINV_FILE = 156;
// Its extension tables the run writes.
constexpr int SLINVG_FILE = 219, SLINVC_FILE = 266, SLINVVC_FILE = 509, SLINVA_FILE = 534, SLINVFA_FILE = 622,
              SLINVE_FILE = 894;
// Made up of 6, 8 and 10 characters. All rows of one document share these 24 characters, so the
// scans below compare this much of the key to notice where the document ends.
constexpr int PREFIX = 24;          // batch, statement account, document number
// The suffix is a slash and three digits, so the first row of a document ends in "/001" and 24 + 4
// gives 28.
constexpr int KEY_LENGTH = 28;      // and the part suffix
constexpr int CONSOLIDATE_AT = 158; // of the run's selection record

// Order header fields.
constexpr int H_ALPHA = 12, H_CUSTOMER = 22, H_NAME = 32, H_INVOICE_ACC = 202, H_STATEMENT = 212;
constexpr int H_DESPATCHED = 262, H_SETTLE_PCT = 390, H_CONSOL = 476, H_TRAN = 478, H_DIRECT_DEBIT = 543;
constexpr int H_PAY_CATEGORY = 591, H_LETTER_FLAGS = 594, LETTER_FLAGS = 8, H_LETTER_BANK = 603;
// Three percentages of 8 bytes each start at H_LEVEL_PCT: 945, 953 and 961, ending just where
// H_PHASE_CODE begins at 969.
constexpr int H_LEVEL_KIND = 930, H_LEVEL_PCT = 945;
constexpr int H_PHASE_CODE = 969, H_RATE_DATE = 976, H_RATE_PERIOD = 985, H_RATE_YEAR = 988;
// Ties the offsets to the generated row layout, so that a moved column stops the build instead of
// shifting data. The name, payment category, letter, level, phase and rate offsets are not covered
// here and must be kept in step by hand.
static_assert(H_ALPHA == offsetof(ophead_row, cust_alpha) && H_CUSTOMER == offsetof(ophead_row, customer) &&
              H_INVOICE_ACC == offsetof(ophead_row, invoice_account) &&
              H_STATEMENT == offsetof(ophead_row, statement_account) &&
              H_DESPATCHED == offsetof(ophead_row, date_despatched) &&
              H_SETTLE_PCT == offsetof(ophead_row, settlement_percent) &&
              H_CONSOL == offsetof(ophead_row, consol_flag) && H_TRAN == offsetof(ophead_row, tran_code1) &&
              H_DIRECT_DEBIT == offsetof(ophead_row, direct_debit));
// Customer fields.
constexpr int C_ALPHA = 10, C_NAME = 20, C_LAST_DATE = 292, C_COST_TOTAL = 407, C_ORDER_VALUE = 423;
// Covers the code, the name and the order value. C_LAST_DATE and C_COST_TOTAL are not checked
// here, so a change of the customer layout has to be followed in them by hand.
static_assert(C_ALPHA == offsetof(slcust_row, alpha) && C_NAME == offsetof(slcust_row, name) &&
              C_ORDER_VALUE == offsetof(slcust_row, balance));
// Order line fields of a consolidated invoice.
constexpr int L_VALUE = 250, L_SOURCE_ORDER = 483;
static_assert(L_VALUE == offsetof(opdet_row, net_value));
// Settlement levels of slinv.m beyond its columns.
constexpr int LEVEL_AMOUNT_AT = 1264, LEVEL_DATE_AT = 1288;

// The header is read as raw bytes because many of its fields are reached by offset and width, not
// by member name.
const char* header_bytes(const invoice_run_context& ctx) { return reinterpret_cast<const char*>(&ctx.order_header); }
std::string header_text(const invoice_run_context& ctx, int offset, int width) {
    return std::string(field_text(header_bytes(ctx) + offset, static_cast<size_t>(width)));
}
std::string trimmed(std::string_view s) { return std::string(rtrim(s)); }
bool blank(std::string_view s) { return trim(s).empty(); }


// A failure that aborts the document: its run-log line and the error count.
int refuse(invoice_run_context& ctx, const char* message, int status) {
    ++ctx.error_count;
    printlog(fmsg(message, trimmed(ctx.order_no), trimmed(ctx.doc_number), status));
    return -1;
}

// The base-currency amount of a document amount: amount / rate rounded to
// the local decimals (0 for a rate of 0), or through the document's rate
// record under conversion through rate records.
double to_base(const invoice_run_context& ctx, double amount) {
    // The rate record is copied because the context is const here while curr_apply_rate takes a
    // pointer it may write through.
    if (using_da0659()) {
        rate_record rate = ctx.doc_rate_record;
        return curr_apply_rate(amount, &rate, ctx.local_decimals);
    }
    // With two local decimals, 120.00 at a rate factor of 1.25 becomes 96.00. The test for 0 keeps
    // the division below from yielding an infinite amount.
    if (ctx.doc_rate_factor == 0) return 0;
    return pellround(amount / ctx.doc_rate_factor, ctx.local_decimals);
}

// A blank document currency means the document is in base currency, and no conversion takes place
// anywhere below.
bool foreign(const invoice_run_context& ctx) { return !blank(field_text(ctx.doc_currency)); }

// Prints a section of the run-log form.
void run_log(invoice_run_context& ctx, const char* section, const std::vector<print_pair>& fields) {
    // A form the run already has open is printed into and left open for its owner. Without one,
    // the system log is opened, written and closed within this call.
    if (ctx.run_log_form > 0) {
        useprint("sys_form", ctx.run_log_form);
        printfld_list(section, fields);
        return;
    }
    sysopen();
    useprint("sys_form", SYSTEM_LOG);
    printfld_list(section, fields);
    endprint("sys_form");
    sysclose();
}

// Reads the account's customer row with lock into row, waiting while
// another user holds it: paced by the pop-up "customer_locked" with a clerk
// present, else given up after about a minute with a run-log line.
int customer_read_locked(int handle, const std::string& account, slcust_row* row) {
    // The result is the bare read status: MISSING, LOCKED after the wait was given up, or another
    // negative value. Callers have to tell them apart, and after a good read they own the row lock
    // until dbi_unlock.
    char key[16];
    std::snprintf(key, sizeof key, "%s", account.c_str());
    row_lock_policy policy;
    policy.popup = "customer_locked";
    // The policy keeps only a pointer into account, so the string must live until the wait is
    // over, as it does for a reference parameter.
    policy.popup_text = account.c_str();
    policy.give_up = [&] { printlog(fmsg("customer_locked", account)); };
    return wait_for_row_lock([&] { return ARead(handle, DBI_EQUAL, key, 1, 1, row, sizeof *row); }, policy);
}

// The customer table of the run, or one opened here for the call.
struct customer_table {
    // Callers test handle for a value below 0 before use. When the run has its own handle it is
    // borrowed and own stays empty, so the end of this object does not touch the run's table.
    int handle = -1;
    dbi_handle own;
    explicit customer_table(invoice_run_context& ctx) {
        handle = ctx.slcust_handle;
        if (handle < 0) {
            AOpen(buildpath("SLFILESDD", "slcust.m").c_str(), "customer", 0, own.out(), 1, 0);
            handle = own.get();
        }
    }
};

// Subtracts value from the order value of the account (added back with a
// run option beginning 'R'). 0, or -1 when the rewrite failed or the wait
// gave up; an account not on file is passed by.
int order_value_update(invoice_run_context& ctx, int handle, const std::string& account, double value) {
    // A blank account has no row to update and counts as done, so the walk over a consolidated
    // invoice goes on to its next line.
    if (blank(account)) return 0;
    slcust_row row{};
    const int status = customer_read_locked(handle, account, &row);
    // A missing customer is passed over without a log line here, unlike in invp_customer_update,
    // which logs it and counts an error.
    if (status == MISSING) return 0;
    if (status < 0) return refuse(ctx, "customer_update_failed", status);
    // An order value of 500 and a value of 100 give 400, or 600 with the 'R' option. For a credit
    // note that is not consolidated the goods total arrives already negated, so -100 raises 500 to
    // 600.
    const double change = ctx.run_option[0] == 'R' ? value : -value;
    row_double_put(&row, C_ORDER_VALUE, row_double_at(&row, C_ORDER_VALUE) + change);
    // The row was read under lock and is rewritten whole, so no other user's change is lost in
    // between. The lock is released before the result is looked at, so a failed rewrite does not
    // leave it behind.
    const int written = ARewrite(handle, &row, sizeof row, 0);
    dbi_unlock(handle, 0);
    return written < 0 ? refuse(ctx, "customer_update_failed", written) : 0;
}

// The account whose order value the order carries: its customer, or its
// statement account with status_order.
std::string order_value_account(const invoice_run_context& ctx, const char* header) {
    // Takes the header as a parameter because it serves both the document's own order and each
    // source order of a consolidated invoice. A blank statement account falls back to the customer
    // even with status_order set.
    const std::string statement(field_text(header + H_STATEMENT, 9));
    if (ctx.status_order && !blank(statement)) return trimmed(statement);
    return trimmed(field_text(header + H_CUSTOMER, 9));
}

// The outstanding order values: the order's own, or for a consolidated
// invoice that of each source order, by each line's value; each is handed
// to visit (account, value), which answers below 0 to stop the walk. 0, or
// -1 when visit stopped it or the tables cannot be opened (errcode).
template <class Visit>
int order_values_walk(invoice_run_context& ctx, Visit visit) {
    // All three must hold: consolidation is on, the run's selection asks for it, and the order
    // itself is marked 'O'. Otherwise there is a single visit with the goods total of the whole
    // document.
    const bool consolidated = ctx.consolidation_on && ctx.invoice_selection[CONSOLIDATE_AT] == 'Y' &&
                              header_bytes(ctx)[H_CONSOL] == 'O';
    if (!consolidated) return visit(order_value_account(ctx, header_bytes(ctx)), ctx.doc_goods_total) < 0 ? -1 : 0;

    dbi_handle headers, lines;
    AOpen(buildpath("OPFILESDD", "ophead.m").c_str(), "sop_order_header", 0, headers.out(), 0, 0);
    AOpen(buildpath("OPFILESDD", "opdet.m").c_str(), "sop_order_detail", 0, lines.out(), 0, 0);
    if (!headers.ok() || !lines.ok()) return -1;
    char key[40];
    std::snprintf(key, sizeof key, "%-10.10s", ctx.order_no);
    opdet_row line{};
    // This read only positions the table, which is why it has no buffer and its status is ignored.
    // The lines are then taken with DBI_NEXT until the first 10 characters of the key no longer
    // match the order.
    ARead(lines.get(), DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (ARead(lines.get(), DBI_NEXT, key, 1, 0, &line, sizeof line) >= 0 &&
           std::strncmp(line.line_key, ctx.order_no, 10) == 0) {
        char source_key[16];
        std::snprintf(source_key, sizeof source_key, "%.10s",
                      reinterpret_cast<const char*>(&line) + L_SOURCE_ORDER);
        ophead_row source{};
        // A line whose source order is not on file has no account to charge its value to; it is
        // skipped and the walk continues.
        if (ARead(headers.get(), DBI_EQUAL, source_key, 1, 0, &source, sizeof source) < 0) continue;
        const std::string account = order_value_account(ctx, reinterpret_cast<const char*>(&source));
        // Each line is visited separately, so an account with three lines is visited three times,
        // with each line's own value.
        if (visit(account, row_double_at(&line, L_VALUE)) < 0) return -1;
    }
    return 0;
}

int order_values_update(invoice_run_context& ctx) {
    customer_table customers(ctx);
    if (customers.handle < 0) return refuse(ctx, "customer_update_failed", errcode);
    // The walk answers -1 both when an update failed and when its tables could not be opened. Only
    // the second still needs a log line, because order_value_update has already refused the
    // document in the first case; the flag prevents a double count.
    bool refused = false;
    const int walked = order_values_walk(ctx, [&](const std::string& account, double value) {
        const int updated = order_value_update(ctx, customers.handle, account, value);
        refused = updated < 0;
        return updated;
    });
    if (walked < 0 && !refused) return refuse(ctx, "customer_update_failed", errcode);
    return walked;
}

// The statement account, the invoice account and the order's customer of
// the document, each once, in that order.
std::vector<std::string> document_accounts(const invoice_run_context& ctx) {
    // With statement A, invoice account B and customer A the result is A, B. The statement account
    // stays in front even when blank, because invp_slinv_write gives the document's cost to the
    // first entry; a blank entry is passed over by the update.
    const std::string statement = trimmed(header_text(ctx, H_STATEMENT, 9));
    const std::string invoice_acc = trimmed(header_text(ctx, H_INVOICE_ACC, 9));
    const std::string customer = trimmed(header_text(ctx, H_CUSTOMER, 9));
    std::vector<std::string> accounts{statement};
    if (invoice_acc != statement) accounts.push_back(invoice_acc);
    if (customer != statement && customer != invoice_acc) accounts.push_back(customer);
    return accounts;
}

// Settlement amount of a percentage over the gross or goods total.
double settlement(const invoice_run_context& ctx, double percent) {
    // At 2.5 percent a total of 400.00 gives 10.00, which round_min_unit may then adjust for the
    // order. On a credit note the totals are already negative, so the discount is negative too.
    const double total = ctx.settle_calc_gross ? ctx.doc_gross_total : ctx.doc_goods_total;
    const double amount = pellround(percent * total / 100, ctx.doc_decimals);
    char key[16];
    std::snprintf(key, sizeof key, "%.10s", ctx.order_no);
    return round_min_unit(amount, 44, key);
}

// The header columns every row of the document carries.
void header_fill(invoice_run_context& ctx, slinv_row& head) {
    // Fills the template that invp_slinv_write copies for each row, so nothing specific to one row
    // may be set here. It relies on the credit note signs having been turned before the call.
    const char* header = header_bytes(ctx);
    field_set(head.order_no, trimmed(ctx.order_no));
    field_set(head.invoice_date, ctx.doc_date);
    field_set(head.due_date, ctx.due_date);
    head.direct_debit = header[H_DIRECT_DEBIT];
    field_set(head.created_date, sysdate);
    field_set(head.created_time, std::string_view(systime, 8));
    field_set(head.created_by, ch_getuser());

    // Name and alpha code of the statement account, or the order's.
    {
        customer_table customers(ctx);
        slcust_row customer{};
        char key[16];
        // The lookup goes by the statement account and takes no lock, since the row is only read
        // for its name and code. If the table does not open or the account is not found, the order
        // header supplies both.
        std::snprintf(key, sizeof key, "%s", trimmed(field_text(header + H_STATEMENT, 9)).c_str());
        if (customers.handle >= 0 && ARead(customers.handle, DBI_EQUAL, key, 1, 0, &customer, sizeof customer) >= 0) {
            field_set(head.customer_name, field_text(customer.name));
            field_set(head.alpha_code, field_text(customer.alpha));
        } else {
            field_set(head.customer_name, field_text(header + H_NAME, 34));
            field_set(head.alpha_code, field_text(header + H_ALPHA, 9));
        }
    }
    field_set(head.currency, ctx.doc_currency);

    const double percent = row_double_at(header, H_SETTLE_PCT);
    head.settle_disc_amount = percent != 0 ? settlement(ctx, percent) : 0;
    // The discount date is set only together with an amount, so a document without settlement
    // discount keeps the date empty.
    if (head.settle_disc_amount != 0) {
        field_set(head.settle_disc_date, ctx.settle_date);
    }

    if (intphase_check()) {
        if (ctx.instant_mode) {
            field_set(head.vat_date, header_text(ctx, H_RATE_DATE, 9));
            field_set(head.vat_period, header_text(ctx, H_RATE_PERIOD, 3));
            field_set(head.vat_year, header_text(ctx, H_RATE_YEAR, 5));
        }
        // The header's own VAT date is taken only in instant mode. If the date is still blank,
        // date, period and year are all replaced together, so that they never mix two sources.
        if (blank(field_text(head.vat_date))) {
            field_set(head.vat_date, ctx.effective_date);
            field_set(head.vat_period, ctx.sl_period);
            // The two-digit ledger year is widened with 70 as the turning point: 69 becomes 2069
            // and 70 becomes 1970.
            const int yy = std::atoi(ctx.sl_year);
            char year[16];
            std::snprintf(year, sizeof year, "%4d", yy < 70 ? 2000 + yy : 1900 + yy);
            field_set(head.vat_year, year);
        }
        field_set(head.intphase_kind, header_text(ctx, H_LEVEL_KIND, 3));
        field_set(head.intphase_code, header_text(ctx, H_PHASE_CODE, 4));
        for (int i = 0; i < 3; ++i) {
            const double level = row_double_at(header, H_LEVEL_PCT + i * 8);
            // A percentage that rounds to zero at six decimals counts as no level. Its amount is
            // then 0 and its date is left empty, so amount and date appear only as a pair.
            const double amount = pellround(level, 6) != 0 ? settlement(ctx, level) : 0;
            row_double_put(&head, LEVEL_AMOUNT_AT + i * 8, amount);
            row_text_put(&head, LEVEL_DATE_AT + i * 9, 9, amount != 0 ? ctx.settle_level_dates[i] : "");
        }
    }

    const char full = ctx.legal_header.full_posting[0];
    // A document not to be posted in full shows a gross amount of 0, while base_amount on the next
    // line still receives the real total for a document in base currency.
    const bool not_in_full = using_legal_paper_doc() && (full == 'n' || full == 'N');
    head.gross_amount = not_in_full ? 0 : pellround(ctx.doc_gross_total, ctx.doc_decimals);
    head.base_amount = pellround(ctx.doc_gross_total, ctx.doc_decimals);
    head.vat_amount = pellround(ctx.doc_vat_total, ctx.doc_decimals);
    head.exchange_rate = 1;
    field_set(head.posted, "n");
    if (foreign(ctx)) {
        // Under conversion through rate records a single factor cannot describe the rate, so 0 is
        // stored here and invp_slinv_write puts the record's rates and operators into the
        // extension columns.
        head.exchange_rate = using_da0659() ? 0 : ctx.doc_rate_factor;
        // Starts at 0 because the base amount of a foreign document is the sum of its converted
        // slots, known only after slots_fill has run.
        head.base_amount = 0;
    }
    // Three codes of 11 bytes each go from offsets 478, 489 and 500 of the header to 1082, 1093
    // and 1104 of the row.
    for (int i = 0; i < 3; ++i) row_text_put(&head, 1082 + i * 11, 11, header_text(ctx, H_TRAN + i * 11, 11));
    if (ctx.letters_wanted) {
        field_set(head.payment_category, header_text(ctx, H_PAY_CATEGORY, 3));
        field_set(head.letter_bank, header_text(ctx, H_LETTER_BANK, 10));
    } else {
        field_set(head.payment_category, "  ");
        field_set(head.letter_bank, "  ");
    }
    if (using_da0417()) {
        // The order's letter flags, each a character of its own.
        std::memset(head.letter_flags, 0, sizeof head.letter_flags);
        const char* flags = header_bytes(ctx) + H_LETTER_FLAGS;
        // The target steps by two so that each flag is followed by the zero left by the memset:
        // "YN" is stored as 'Y', 0, 'N', 0. The copy stops at the first zero byte in the order.
        for (int i = 0; i < LETTER_FLAGS && flags[i]; ++i) head.letter_flags[i * 2] = flags[i];
        field_set(head.letter_bank, header_text(ctx, H_LETTER_BANK, 10));
    }
    field_set(head.source, "o");
}

// Copies the slots of the work row into out, keeping or blanking each, and
// adds the base amounts of a foreign document to *base_total.
void slots_fill(invoice_run_context& ctx, const slinv_row& work, slinv_row& out, slinv_x& out_x, double* base_total) {
    // Rounding comes before the zero test, so 0.004 at two decimals counts as zero. Slots without
    // a nominal are left as the template has them, and dropped slots are overwritten with spaces.
    const bool zero_goods = syskey_yes("OPZEROGDS", "00") != 0;
    const char* in = reinterpret_cast<const char*>(&work);
    for (int slot = 0; slot < INVP_VAT_SLOTS; ++slot) {
        const std::string nominal = invp_slot_nominal(work, slot);
        char type = invp_slot_type(work, slot);
        double amount = pellround(invp_slot_amount(work, slot), ctx.doc_decimals);
        if (nominal.empty()) continue;
        // Two kinds of zero slot survive: VAT when the run keeps zero VAT, and type 'Z' when the
        // system key allows zero goods.
        const bool keep_zero = (type == 'V' && ctx.zero_vat) || (type == 'Z' && zero_goods);
        if (amount == 0 && !keep_zero) {
            row_text_put(&out, NOMINAL_AT + slot * 18, 18, std::string(16, ' '));
            row_text_put(&out, JOB_AT + slot * 12, 12, std::string(10, ' '));
            row_text_put(&out, JOB_COST_AT + slot * 12, 12, std::string(10, ' '));
            row_text_put(&out, VAT_AT + slot * 4, 4, "   ");
            row_text_put(&out, TYPE_AT + slot * 2, 2, " ");
            continue;
        }
        // A zero slot that is kept as 'Z' is stored as 'G'. invp_project_rows_write therefore has
        // to look at the work row, where the 'Z' is still to be seen.
        if (type == 'Z' && amount == 0) type = 'G';
        std::memcpy(reinterpret_cast<char*>(&out) + NOMINAL_AT + slot * 18, in + NOMINAL_AT + slot * 18, 18);
        std::memcpy(reinterpret_cast<char*>(&out) + REF_AT + slot * 32, in + REF_AT + slot * 32, 32);
        std::memcpy(reinterpret_cast<char*>(&out) + VAT_AT + slot * 4, in + VAT_AT + slot * 4, 4);
        std::memcpy(reinterpret_cast<char*>(&out) + JOB_AT + slot * 12, in + JOB_AT + slot * 12, 12);
        std::memcpy(reinterpret_cast<char*>(&out) + JOB_COST_AT + slot * 12, in + JOB_COST_AT + slot * 12, 12);
        row_text_put(&out, TYPE_AT + slot * 2, 2, std::string_view(&type, 1));
        if (type == 'T' && using_da0460()) {
            // A sales-tax slot carries its tax code in the job-number column.
            std::memcpy(out_x.stax_code + slot * 4, in + JOB_AT + slot * 12, 3);
            row_text_put(&out, JOB_AT + slot * 12, 12, "");
        }
        // Work rows hold their amounts before the credit note turn, so the sign changes here,
        // after the zero test and before conversion. The header totals were turned separately in
        // invp_slinv_write.
        if (ctx.is_credit_note) amount = -amount;
        double base = amount;
        if (foreign(ctx)) {
            cerrule_row rule{};
            // When a VAT slot is rounded in base currency, its base amount is taken from the work
            // row as it stands. Converting the rounded document amount again could give a slightly
            // different figure.
            const bool kept_base = type == 'V' && ctx.vat_register_on &&
                                   std::strcmp(ctx.vat_round_mode, "BASE") == 0 &&
                                   round_rule_apply(invp_slot_vat(work, slot).c_str(), &rule, 0) == 1;
            if (kept_base) {
                base = row_double_at(&work, BASE_AT + slot * 8);
                if (ctx.is_credit_note) base = -base;
            } else {
                base = to_base(ctx, amount);
            }
            *base_total += base;
        }
        row_double_put(&out, AMOUNT_AT + slot * 8, amount);
        row_double_put(&out, BASE_AT + slot * 8, base);
    }
}

// Sets the base amount of every row of the document (prefix: its first 24
// characters) to total rounded to the local decimals. 0, or -1 after a
// failed rewrite (the document refused).
int base_amount_rewrite(invoice_run_context& ctx, int handle, const std::string& prefix, double total) {
    // The rows are read under lock and differ afterwards only in base_amount. With using_da0848
    // each changed row is also handed to slinvh_write, as it was on first writing.
    total = pellround(total, ctx.local_decimals);
    char scan[40];
    std::snprintf(scan, sizeof scan, "%s", prefix.c_str());
    slinv_row row{};
    ARead(handle, DBI_EQUAL, scan, 1, 0, nullptr, 0);
    while (ARead(handle, DBI_NEXT, scan, 1, 1, &row, sizeof row) >= 0 &&
           std::strncmp(row.invoice_key, prefix.c_str(), PREFIX) == 0) {
        row.base_amount = total;
        const int written = ARewrite(handle, &row, sizeof row, 0);
        if (written < 0) return refuse(ctx, "slinv_write_failed", written);
        if (using_da0848() && slinvh_write(&row, 0) < 0) return refuse(ctx, "slinv_write_failed", errcode);
    }
    dbi_unlock(handle, 0);
    return 0;
}

// The sum of the base amounts of every slot of every row of the document.
double slot_base_total(int handle, const std::string& prefix) {
    // Sums from the table and not from memory, so it also sees changes made to the slots after the
    // rows were first written. Nothing is locked.
    char scan[40];
    std::snprintf(scan, sizeof scan, "%s", prefix.c_str());
    slinv_row row{};
    double total = 0;
    ARead(handle, DBI_EQUAL, scan, 1, 0, nullptr, 0);
    while (ARead(handle, DBI_NEXT, scan, 1, 0, &row, sizeof row) >= 0 &&
           std::strncmp(row.invoice_key, prefix.c_str(), PREFIX) == 0)
        for (int slot = 0; slot < INVP_VAT_SLOTS; ++slot) total += slinv_slot_get(row, slot).base;
    return total;
}

}  // namespace

int invp_analysis_row_write(int slanal_handle, const void* analysis_work_row, int slot, int slot_number) {
    const char* work = static_cast<const char*>(analysis_work_row);
    // Each slot owns 33 bytes, three codes of 11 characters. If all three are blank no row is
    // written and the answer is 0, the same as for a row written.
    const char* codes = work + ANALYSIS_AT + slot * 33;
    bool any = false;
    for (int k = 0; k < 3; ++k) any = any || !blank(field_text(codes + k * 11, 11));
    if (!any) return 0;
    analysis_row row{};
    char key[40];
    // The key is 10 + 10 + 4 = 24 characters: account and document number padded to the right with
    // spaces, then the slot number padded on the left, so slot 12 ends in "  12".
    std::snprintf(key, sizeof key, "%-10.10s%-10.10s%4d", std::string(work + 6, 8).c_str(),
                  std::string(work + 14, 10).c_str(), slot_number);
    std::memcpy(&row, key, 24);
    field_set(row.anal1, field_text(codes, 11));
    field_set(row.anal2, field_text(codes + 11, 11));
    field_set(row.anal3, field_text(codes + 22, 11));
    return AWrite(slanal_handle, &row, sizeof row, 0) < 0 ? -1 : 0;
}

int invp_project_rows_write(invoice_run_context& ctx, int prsi_handle, const void* slinv, const void* work_row) {
    char key[40];
    // The project row takes the same 28-character key as the ledger row just written. A row
    // without project data in the work table needs none and is reported as success.
    std::snprintf(key, sizeof key, "%.28s", static_cast<const char*>(slinv));
    prsi_row work{};
    if (ARead(ctx.project_work_table, DBI_EQUAL, key, 1, 0, &work, sizeof work) < 0) return 0;
    const bool zero_goods = syskey_yes("OPZEROGDS", "00") != 0;
    const auto& dist = *static_cast<const slinv_row*>(work_row);
    prsi_row row{};
    std::memcpy(row.invoice_key, key, KEY_LENGTH);
    for (int slot = 0; slot < INVP_VAT_SLOTS; ++slot) {
        // Follows the zero-goods rule of slots_fill, but a zero VAT slot gets blank project codes
        // even when the ledger row keeps it.
        const bool kept = pellround(invp_slot_amount(dist, slot), ctx.doc_decimals) != 0 ||
                          (invp_slot_type(dist, slot) == 'Z' && zero_goods);
        char* code = row.project_code + slot * 21;
        char* cost = row.project_cost + slot * 21;
        if (kept) {
            field_set(code, 21, field_text(work.project_code + slot * 21, 21));
            field_set(cost, 21, field_text(work.project_cost + slot * 21, 21));
        } else {
            field_set(code, 21, std::string(10, ' '));
            field_set(cost, 21, std::string(10, ' '));
        }
    }
    return AWrite(prsi_handle, &row, sizeof row, 0) < 0 ? -1 : 0;
}

// with_cost chooses between two different updates: the statement account has the document's cost
// added, while any other account only gets its last date from the despatch date.
int invp_customer_update(invoice_run_context& ctx, const char* account_buffer, bool with_cost) {
    const std::string account = trimmed(field_text(account_buffer, 10));
    if (account.empty()) return 0;
    customer_table customers(ctx);
    if (customers.handle < 0) return refuse(ctx, "customer_update_failed", errcode);
    // Releases this handle's earlier locks first, so that the wait below does not begin while it
    // still holds another customer row.
    dbi_unlock(customers.handle, 0);
    slcust_row row{};
    const int status = customer_read_locked(customers.handle, account, &row);
    // A missing customer is logged and counted as an error, yet the answer is 0 and the document
    // carries on; only a row still locked after the wait refuses it.
    if (status == MISSING) {
        ++ctx.error_count;
        run_log(ctx, "not_found_error", {{"not_found_cust", account}, {"not_found_inv", trimmed(ctx.doc_number)}});
        return 0;
    }
    if (status == LOCKED) return refuse(ctx, "customer_update_failed", status);
    if (status < 0) {
        // Neither missing nor held: the customer file itself fails, which
        // ends the run as the engine's other fatal errors do.
        errcode = status;
        invp_customer_error();
    }
    if (with_cost) {
        // The cost total of a credit note is already negative, so adding it lowers the customer's
        // figure. A foreign cost is converted first because the customer row is kept in base
        // currency.
        const double cost = foreign(ctx) ? to_base(ctx, ctx.doc_cost_total) : ctx.doc_cost_total;
        row_double_put(&row, C_COST_TOTAL, row_double_at(&row, C_COST_TOTAL) + cost);
    } else {
        row_text_put(&row, C_LAST_DATE, 9, header_text(ctx, H_DESPATCHED, 9));
    }
    const int written = ARewrite(customers.handle, &row, sizeof row, 0);
    dbi_unlock(customers.handle, 0);
    return written < 0 ? refuse(ctx, "customer_update_failed", written) : 0;
}

int invp_slinv_write(invoice_run_context& ctx) {
    if (ctx.dist_refused) return -1;
    // Turns the totals in the context itself, and everything after relies on it: header,
    // settlement amounts, sales analysis and customer updates. They stay turned on return, so a
    // second call for the same document would turn them back.
    if (ctx.is_credit_note) {
        ctx.doc_goods_total = -ctx.doc_goods_total;
        ctx.doc_vat_total = -ctx.doc_vat_total;
        ctx.doc_gross_total = -ctx.doc_gross_total;
        ctx.doc_cost_total = -ctx.doc_cost_total;
        if (using_legal_paper_india()) {
            ctx.doc_excise_total = -ctx.doc_excise_total;
            ctx.doc_excise_base_total = -ctx.doc_excise_base_total;
        }
    }
    // Comes ahead of header_fill, which stamps systime into every row.
    gettime();
    // The needed tables are opened before any row is written, so a table that will not open
    // refuses the document while slinv.m is still untouched.
    dbi_handle slinv;
    AOpen(buildpath("SLFILESDD", "slinv.m").c_str(), "sl_invoice", 0, slinv.out(), 1, 0);
    if (!slinv.ok()) return refuse(ctx, "slinv_write_failed", errcode);
    dbi_handle prsi;
    if (ctx.project_installed) {
        AOpen(buildpath("SLFILESDD", "prsi.m").c_str(), "sl_invoice_proj", 0, prsi.out(), 1, 0);
        if (!prsi.ok()) return refuse(ctx, "slinv_write_failed", errcode);
    }
    int slanal = -1;
    if (ctx.nl_analysis) {
        slanal = analysis_file('s', ANAL_OPEN, 0);
        if (slanal < 0) return refuse(ctx, "slinv_write_failed", slanal);
    }

    const std::string prefix = invp_doc_key(ctx);
    char key[40];
    std::snprintf(key, sizeof key, "%s/001", prefix.c_str());
    slinv_row head{};
    header_fill(ctx, head);
    // The extension template works like head: it holds what all rows share and is copied for each
    // row, so values of one row cannot slip into the next.
    slinv_x head_x{};
    if (ctx.vat_register_on) {
        field_set(head_x.vat_register, ctx.doc_vat_register);
        field_set(head_x.normal_register, ctx.doc_normal_register);
        char kind[2] = {ctx.vat_register_kind, '\0'};
        field_set(head_x.vat_type, kind);
    }
    if (using_da0417())
        field_set(head_x.payment_category, field_text(ctx.order_header_x.payment_category,
                                                      sizeof ctx.order_header_x.payment_category));
    if (using_da0659() && foreign(ctx)) {
        // The rate record the rows were converted with, for the posting.
        const rate_record& rate = ctx.doc_rate_record;
        head_x.exrate1 = rate.rate;
        head_x.exrate2 = rate.cross_rate;
        field_set(head_x.exop1, field_text(rate.op, sizeof rate.op));
        field_set(head_x.exop2, field_text(rate.cross_op, sizeof rate.cross_op));
    }

    double base_total = 0;
    int slot_number = 0;
    int rows = 0;
    slinv_row work{};
    unsigned char analysis[INVP_ANALYSIS_ROW_BYTES] = {};
    // Reads the "/001" row exactly. If there is none, the loop does not run and no ledger row is
    // written, but the sales analysis and the account updates below still follow.
    int status = ARead(ctx.invoice_work_table, DBI_EQUAL, key, 1, 0, &work, sizeof work);
    if (status >= 0 && ctx.nl_analysis) {
        char akey[40];
        std::snprintf(akey, sizeof akey, "%s", key);
        if (ARead(ctx.analysis_work_table, DBI_EQUAL, akey, 1, 0, analysis, sizeof analysis) < 0)
            std::memset(analysis, 0, sizeof analysis);
    }
    while (status >= 0 && std::strncmp(work.invoice_key, prefix.c_str(), PREFIX) == 0) {
        slinv_row out = head;
        slinv_x out_x = head_x;
        std::memcpy(out.invoice_key, work.invoice_key, KEY_LENGTH);
        out.invoice_key[KEY_LENGTH] = '\0';
        double row_base = 0;
        slots_fill(ctx, work, out, out_x, &row_base);
        base_total += row_base;
        if (ctx.nl_analysis)
            for (int slot = 0; slot < INVP_VAT_SLOTS; ++slot, ++slot_number)
                if (!invp_slot_nominal(out, slot).empty() &&
                    invp_analysis_row_write(slanal, analysis, slot, slot_number) < 0)
                    return refuse(ctx, "slanal_write_failed", errcode);
        // This is only the total so far. If two rows convert to 60.00 and 40.00, the first is
        // written with 60.00 and the second with 100.00; the rewrite after the loop gives both
        // 100.00.
        if (foreign(ctx)) out.base_amount = pellround(base_total, ctx.local_decimals);
        FXMarkColumns(SLINV_FILE, SLINVG_FILE);
        FXMarkColumns(SLINV_FILE, SLINVC_FILE);
        FXMarkColumns(SLINV_FILE, SLINVE_FILE);
        if (using_da0460()) FXMarkColumns(SLINV_FILE, SLINVA_FILE);
        if (using_da0483()) {
            // The assessable values the distribution gave the row's slots.
            FXMarkColumns(SLINV_FILE, SLINVVC_FILE);
            // The values of all rows lie in one flat list. Key suffix "/002" reads as 2, less 1
            // gives row 1, so its values start at INVP_VAT_SLOTS. The bounds test leaves the
            // column empty when the list is too short.
            const size_t at = static_cast<size_t>(std::max(0, std::atoi(work.invoice_key + PREFIX + 1) - 1)) *
                              INVP_VAT_SLOTS;
            if (at + INVP_VAT_SLOTS <= ctx.dist_assess.size())
                std::memcpy(out_x.assess_value, ctx.dist_assess.data() + at, sizeof out_x.assess_value);
        }
        if (using_da0476()) {
            FXMarkColumns(SLINV_FILE, SLINVFA_FILE);
            unsigned char asset[INVP_ASSET_ROW_BYTES] = {};
            char akey[40];
            std::snprintf(akey, sizeof akey, "%.28s", work.invoice_key);
            // The asset row is optional; without one the two columns keep the zeros of the
            // template.
            if (ARead(ctx.asset_work_table, DBI_EQUAL, akey, 1, 0, asset, sizeof asset) >= 0) {
                std::memcpy(out_x.det_fa_flag, asset + ASSET_FLAG_AT, sizeof out_x.det_fa_flag);
                std::memcpy(out_x.det_fa_tempno, asset + ASSET_TEMPLATE_AT, sizeof out_x.det_fa_tempno);
            }
        }
        if (!FileWritex(SLINV_FILE, -1, slinv.get(), &out, &out_x, 0, sizeof out, sizeof out_x))
            return refuse(ctx, "slinv_write_failed", errcode);
        ctx.slinv_written = -1;  // only once a row is really there
        ++rows;
        // From here on a failure refuses the document although its ledger row exists, and
        // slinv_written is what tells the caller so.
        if (using_da0848() && slinvh_write(&out, 0) < 0) return refuse(ctx, "slinv_write_failed", errcode);
        if (ctx.project_installed && invp_project_rows_write(ctx, prsi.get(), &out, &work) < 0)
            return refuse(ctx, "prsi_write_failed", errcode);
        char next[40];
        std::snprintf(next, sizeof next, "%.28s", work.invoice_key);
        // Finds the current row again before stepping on, so the step does not depend on where the
        // table was left while the row was being written.
        ARead(ctx.invoice_work_table, DBI_EQUAL, next, 1, 0, nullptr, 0);
        status = ARead(ctx.invoice_work_table, DBI_NEXT, next, 1, 0, &work, sizeof work);
        if (ctx.nl_analysis) {
            // Cleared before each read, so a row with no analysis of its own does not inherit the
            // codes of the row before it.
            std::memset(analysis, 0, sizeof analysis);
            char akey[40];
            std::snprintf(akey, sizeof akey, "%.28s", work.invoice_key);
            if (status >= 0) ARead(ctx.analysis_work_table, DBI_EQUAL, akey, 1, 0, analysis, sizeof analysis);
        }
    }

    // A foreign document carries its whole base amount in every row.
    if (foreign(ctx) && rows > 1 && base_amount_rewrite(ctx, slinv.get(), prefix, base_total) < 0) return -1;
    // Under a pair fixed at the document date the base amounts must add up
    // to the converted currency total, so that the invoice posts without a
    // rounding difference; the rows' base amount follows their slots, as the
    // ledger item and the control posting take it.
    if (using_da0659() && foreign(ctx) && rows > 0 &&
        std::strcmp(curr_pair_fixed(ctx.doc_rate_record.target, ctx.doc_rate_record.source, ctx.doc_date), "Y") == 0) {
        // Works on a copy, so the context's rate record stays as the rows were converted with it.
        // The key is cut back into its 6, 8 and 10 characters for the call.
        rate_record rate = ctx.doc_rate_record;
        const std::string batch = prefix.substr(0, 6), account = prefix.substr(6, 8), number = prefix.substr(14, 10);
        const int changed =
            sl_invoice_reconcile(slinv.get(), &rate, batch.c_str(), account.c_str(), number.c_str(), 0, 0);
        if (changed < 0) return refuse(ctx, "slinv_write_failed", errcode);
        // The slots are added up from the table again, because base_total dates from before the
        // reconciliation. When nothing was changed the rows are left alone.
        if (changed > 0 && base_amount_rewrite(ctx, slinv.get(), prefix, slot_base_total(slinv.get(), prefix)) < 0)
            return -1;
    }
    // slinv.m is done with here, before the analysis and the account updates.
    slinv.reset();

    // The sales analysis is an optional unit of the run. If it reports a failure, the customer
    // rows are not updated, although the ledger rows are already written.
    if (ctx.units.sales_analysis && ctx.units.sales_analysis(ctx) != 0) return -1;

    // The statement account with its cost, the invoice account and the
    // order's customer each once.
    bool first = true;
    // The first entry is the statement account, so only it takes the cost. A customer used in
    // several roles is listed once and so cannot be charged or dated twice.
    for (const std::string& each : document_accounts(ctx)) {
        char account[11];
        std::snprintf(account, sizeof account, "%s", each.c_str());
        if (invp_customer_update(ctx, account, first) < 0) return -1;
        first = false;
    }
    return order_values_update(ctx);
}

// Takes the locks before the ledger write needs them, so a customer held by another user refuses
// the document before its rows are written. The handle is opened on first use and kept in the
// context for later documents.
int invp_customers_hold(invoice_run_context& ctx) {
    if (ctx.held_customers < 0) {
        AOpen(buildpath("SLFILESDD", "slcust.m").c_str(), "customer", 0, &ctx.held_customers, 1, 0);
        // Without its own handle the run holds nothing ahead: the ledger
        // write waits for its rows as it always could.
        if (ctx.held_customers < 0) return 0;
    }
    // Drops the locks taken for the previous document before collecting those of this one.
    dbi_unlock(ctx.held_customers, 0);
    int given_up = 0;
    auto hold = [&](const std::string& account) {
        if (blank(account)) return 0;
        slcust_row row{};
        const int status = customer_read_locked(ctx.held_customers, account, &row);
        // Only a wait that was given up stops the collecting. A missing row or another read error
        // is passed over here and left to the update itself, which has its own answer for each.
        if (status == LOCKED) given_up = status;
        return status == LOCKED ? -1 : 0;
    };
    for (const std::string& account : document_accounts(ctx))
        if (hold(account) < 0) break;
    // Uses the same walk as order_values_update, so both reach the same accounts; the values are
    // ignored. Its result is ignored as well, since given_up alone decides the outcome.
    if (!given_up) order_values_walk(ctx, [&](const std::string& account, double) { return hold(account); });
    if (!given_up) return 0;
    // If one row cannot be had, the rows already held are released too, so a refused document does
    // not block other users.
    dbi_unlock(ctx.held_customers, 0);
    return refuse(ctx, "customer_update_failed", given_up);
}

int invp_customers_let_go(invoice_run_context& ctx) {
    // Releases the rows but leaves the handle open for the next document. When no handle was ever
    // opened there is nothing to do, and the answer is 0 either way.
    if (ctx.held_customers >= 0) dbi_unlock(ctx.held_customers, 0);
    return 0;
}
