/*
 * Bills the work table's charges as a new sales invoice, or adds them to an invoice that already
 * exists. An invoice is stored as numbered pages under one 24-character prefix of batch, account
 * and number; the pages repeat the header and totals and hold the lines in slots. Creation takes a
 * number, writes the pages, evens out the base amounts, prints a list, posts the invoice and then
 * settles its ledger item. Adding raises the totals on the stored pages first and then continues
 * in the slots after the last used one. In both cases one rate record converts the totals and the
 * lines.
 */
#include "common/postings/letter_generation/charge_invoice.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/ledgers/currencies/currencies.h"
#include "common/ledgers/currencies/currency_conversion.h"
#include "common/postings/letter_generation/letter_charges.h"
#include "common/postings/letters/letters.h"
#include "common/orders/payment_terms/payment_tables.h"
#include "common/postings/sales_invoice_posting/invoice_rows.h"
#include "common/postings/sales_invoice_posting/sales_invoice_posting.h"
#include "common/ledgers/vat_register/vat_registers.h"
#include "extensions/sales.h"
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
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/calendar.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/periods/ledger_periods.h"
#include "records/services/dir_table.h"
#include "records/services/record_services.h"
#include "records/services/refno_ranges.h"
#include "records/services/using.h"
#include "tables/invoice_run.h"
#include "tables/nominal.h"
#include "tables/nominal_validation.h"
#include "tables/payment_terms.h"
#include "tables/sales_invoices.h"
#include "tables/sales_ledger.h"
#include "tables/vat_registers.h"

namespace {

constexpr int SLINV_FILE = 156;
constexpr int SLINVG_FILE = 219, SLINVC_FILE = 266, SLINVE_FILE = 894;
constexpr int SLITEM_FILE = 76;
constexpr int PAGE_LINES = SL_INVOICE_SLOTS;
// Length of the key prefix: 6 for the batch, 8 for the account and 10 for the number. The slash
// stands at this index and the page digits follow it.
constexpr int INVOICE_KEY = 24;
// Byte offset of the narratives inside slinv_row. They are reached by a cast and not by a field
// name, so this value has to follow any change to the row's layout.
constexpr int NARRATIVE_AT = 322;  // 10 x 32
constexpr double LAST_NUMBER = 999999;

template <typename... A>
void tell(std::string_view key, const A&... args) {
    // The popup appears only when a user is present; the run log gets the message in both cases,
    // so unattended runs leave a trace.
    if (user_present()) fpopmsg(key, args...);
    runlog_write(fmsg(key, args...));
}

std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }
std::string key_text(const char* name) { return std::string(trim(syskey_value(name))); }

// The same end test as in the billing of orders: both have to stop at the same entry for an order
// and an invoice to bear the same charges.
bool line_ends(const charge_work_row& row, int i) {
    return text_of(row.nominal[i], sizeof row.nominal[i]).empty() || !(row.amount[i] > 0);
}

// Under the letters module with rate records a page in another currency
// is converted into base with the rate record in force.
bool converting(const std::string& currency) {
    // A blank currency counts as base currency, so a customer record without one is not converted.
    return using_da0417() && using_da0659() && using_da0766() && !currency.empty() &&
           currency != trim(syskey_basecurr());
}

// Builds the 28-byte key, for example the prefix followed by /002 for page 2. The prefix must be a
// full 24 characters, because exactly 28 bytes are copied and a shorter prefix would shift the
// slash and the digits.
void page_key(slinv_row& page, const std::string& prefix, int number) {
    char key[40];
    std::snprintf(key, sizeof key, "%.24s/%03d", prefix.c_str(), number);
    std::memset(page.invoice_key, 0, sizeof page.invoice_key);
    std::memcpy(page.invoice_key, key, 28);
}

// Blanks one slot across the parallel arrays, whose entries are 18, 32, 2, 4, 12 and 12 bytes
// wide. It is needed because one page buffer is reused for several pages and would otherwise carry
// old lines along.
void slot_clear(slinv_row& page, int slot) {
    std::memset(page.nominal_code + slot * 18, 0, 18);
    std::memset(reinterpret_cast<char*>(&page) + NARRATIVE_AT + slot * 32, 0, 32);
    std::memset(page.dist_type + slot * 2, 0, 2);
    std::memset(page.vat_code + slot * 4, 0, 4);
    std::memset(page.job_no + slot * 12, 0, 12);
    std::memset(page.job_cost_code + slot * 12, 0, 12);
    slinv_slot_put_amount(page, slot, 0);
    slinv_slot_put_base(page, slot, 0);
}

void slot_fill(slinv_row& page, int slot, const charge_work_row& row, int i, double base) {
    // Clearing first leaves the job number and job cost code blank, which this function does not
    // fill.
    slot_clear(page, slot);
    std::snprintf(page.nominal_code + slot * 18, 18, "%s", text_of(row.nominal[i], sizeof row.nominal[i]).c_str());
    std::snprintf(reinterpret_cast<char*>(&page) + NARRATIVE_AT + slot * 32, 32, "%s",
                  text_of(row.description[i], sizeof row.description[i]).c_str());
    // Anything that is not VAT is stored as goods, whatever its kind in the work row.
    page.dist_type[slot * 2] = row.kind[i][0] == 'V' ? 'V' : 'G';
    std::snprintf(page.vat_code + slot * 4, 4, "%s", text_of(row.vat_code[i], sizeof row.vat_code[i]).c_str());
    slinv_slot_put_amount(page, slot, row.amount[i]);
    slinv_slot_put_base(page, slot, base);
}

// Stores a page as a new row, or over the row with the same key when rewrite is set. Returns 1 on
// success and 0 on failure; a rewrite of a page that is not stored fails at the read.
int page_write(int handle, const slinv_row& page, const slinv_x& x, bool rewrite) {
    FXMarkColumns(SLINV_FILE, SLINVE_FILE);
    FXMarkColumns(SLINV_FILE, SLINVC_FILE);
    FXMarkColumns(SLINV_FILE, SLINVG_FILE);
    if (rewrite) {
        // The stored page becomes the handle's current row, held for the
        // rewrite.
        char key[RECORD_KEY_MAX + 1];
        std::snprintf(key, sizeof key, "%.28s", page.invoice_key);
        // No buffer is passed, since the read only positions the handle and takes the lock; the
        // content comes from the caller's page.
        if (dbi_read(handle, DBI_EQUAL, key, 1, 1, nullptr, 0) < 0) return 0;
        const int done = FileRewritex(SLINV_FILE, -1, handle, &page, &x, nullptr, sizeof page, sizeof x);
        dbi_unlock(handle, 0);
        return done && errcode >= 0;
    }
    return FileWritex(SLINV_FILE, -1, handle, &page, &x, 0, sizeof page, sizeof x) != 0 && errcode >= 0;
}

// The work rows the invoice bills: all of them, or the one of code.
std::vector<charge_work_row> work_rows(int handle, const char* charge_code) {
    std::vector<charge_work_row> rows;
    charge_work_row row{};
    char key[RECORD_KEY_MAX + 1] = {};
    // A null or empty code selects all rows. A given code is padded to two characters, and one
    // without a row yields an empty list.
    if (charge_code && *charge_code) {
        std::snprintf(key, sizeof key, "%-2.2s", charge_code);
        if (dbi_read(handle, DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0) rows.push_back(row);
        return rows;
    }
    for (int mode = DBI_FIRST; dbi_read(handle, mode, key, 1, 0, &row, sizeof row) >= 0; mode = DBI_NEXT)
        rows.push_back(row);
    return rows;
}

// Tells whether a number is in use, either by a first page in the invoice file or by a ledger
// item. Looking for page 001 is enough, because page numbering starts there. With a negative items
// handle only the invoice file is consulted.
bool invoice_taken(int slinv, int items, const std::string& prefix, const std::string& account,
                   const std::string& number) {
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%.24s/001", prefix.c_str());
    if (dbi_read(slinv, DBI_EQUAL, key, 1, 0, nullptr, 0) >= 0) return true;
    if (items < 0) return false;
    std::snprintf(key, sizeof key, "%-8.8s%-10.10s", account.c_str(), number.c_str());
    return dbi_read(items, DBI_EQUAL, key, 1, 0, nullptr, 0) >= 0;
}

// The number from the reference range of the document type that OPLASTINV
// names (DA0687): "" when the type, its range or a number is missing.
std::string range_number(const char* date, const std::string& account, const std::string& batch) {
    const std::string type = key_text("OPLASTINV").substr(0, 10);
    char path[512];
    buildpath(path, "CEFILESDD", "cestype.m");
    dbi_handle handle;
    if (type.empty() || AOpen(path, nullptr, 0, handle.out(), 0, 0) < 0) return "";
    cestype_row row{};
    // Each try that finds the row held says so; about a minute at most.
    row_lock_policy policy;
    policy.waiting = [] { tell("file_locked_err", "cestype.m"); };
    // Giving up is silent here: the failed status leads to an empty number, and the caller reports
    // that no invoice was created.
    policy.give_up = [] {};
    const int status = wait_for_row_lock(
        [&] {
            char key[RECORD_KEY_MAX + 1];
            std::snprintf(key, sizeof key, "%-10.10s", type.c_str());
            return ARead(handle.get(), DBI_EQUAL, key, 1, 0, &row, sizeof row);
        },
        policy);
    // The type table is let go before the numbering writes.
    handle.reset();
    if (status < 0) return "";
    const std::string range = text_of(row.range_code, sizeof row.range_code);
    // The range is asked for one free number before the allocation, so a range that cannot supply
    // one ends here without allocating.
    if (refno_check_count(type.c_str(), range.c_str(), date, 1) != 1) return "";
    char reference[REFNO_TEXT] = {}, check[REFNO_TEXT] = {};
    if (refno_allocate(type.c_str(), range.c_str(), check, "cm", reference, date, account.substr(0, 9).c_str(),
                       batch.c_str()) != 1)
        return "";
    // Cut to ten characters, the width of the number in both the invoice key and the ledger item
    // key.
    return std::string(rtrim(std::string(reference).substr(0, 10)));
}

// The next number of the series (OPLASTINV, or OPLASTORD when that is
// empty or missing), "OP/I" and six digits, taken under the key's row
// lock; a number already in the ledger is passed over. "" when the key is
// missing, every number is used or the key could not be stored.
std::string series_number(int slinv, int items, const std::string& batch, const std::string& account) {
    std::string number;
    // A store that gives way to another writer reads the series again.
    const int taken = take_giving_way([&] {
        // Holds the whole system key record, because the rewrite below stores the complete row and
        // only its value is changed.
        char row[sizeof(sysdir_rec)];
        int missing = 1;
        // The fallback is decided twice: here for an empty or absent value, and again below if
        // OPLASTINV turns out to be missing at the locked read. The lock is released before
        // changing over to the other key.
        std::string series = key_text("OPLASTINV").empty() ? "OPLASTORD" : "OPLASTINV";
        dbi_unlock(FileOpen(0, 2), 0);
        const char* value = sysdir_read_locked(series.c_str(), row, &missing);
        if (missing && series == "OPLASTINV") {
            dbi_unlock(FileOpen(0, 2), 0);
            series = "OPLASTORD";
            value = sysdir_read_locked(series.c_str(), row, &missing);
        }
        if (missing) {
            dbi_unlock(FileOpen(0, 2), 0);
            tell("syskey_not_found", series);
            return -1;
        }
        // An empty value counts as 0, so the first number tried is 000001.
        double next = std::atof(*value ? value : "000000");
        char digits[16];
        bool found = false;
        // The stored value is the last number used: 000041 leads to OP/I000042, and after 999999
        // the count goes on at 1. The limit on tries ends the search after one full round when all
        // numbers are taken.
        for (int tries = 0; tries < LAST_NUMBER && !found; ++tries) {
            next += 1;
            if (next > LAST_NUMBER) next = 1;
            std::snprintf(digits, sizeof digits, "%06.0f", next);
            number = std::string("OP/I") + digits;
            char prefix[32];
            // The number is right-aligned in this key but left-aligned in the ledger item key. At
            // exactly ten characters, as built here, both alignments give the same text.
            std::snprintf(prefix, sizeof prefix, "%-6.6s%-8.8s%10.10s", batch.c_str(), account.c_str(), number.c_str());
            found = !invoice_taken(slinv, items, prefix, account, number);
        }
        if (!found) {
            dbi_unlock(FileOpen(0, 2), 0);
            tell("numbers_exhausted", series);
            return -1;
        }
        sysdir_rec* r = reinterpret_cast<sysdir_rec*>(row);
        std::memset(r->value, 0, sizeof r->value);
        std::snprintf(r->value, sizeof r->value, "%s", digits);
        // The row lock has been held since the series was read, so another run cannot take the
        // same number between the search and this store.
        const int sysdir = FileOpen(0, 2);
        const int status = give_way_when_locked(sysdir, ARewrite(sysdir, row, static_cast<int>(sizeof row), 1));
        if (status == ROW_GIVEN_WAY) return ROW_GIVEN_WAY;
        dbi_unlock(FileOpen(0, 2), 0);
        return status < 0 ? -1 : 0;
    });
    // The outcome decides and not the text: after a failed store or a fruitless search, number
    // still holds the last candidate.
    return taken < 0 ? "" : number;
}

// The charges of the rows whose payment type includes them in the letter
// amount: the letters already bear them.
double included_charges(const std::vector<charge_work_row>& rows) {
    double included = 0;
    // The file is opened here only if the caller does not have it open already, and only then
    // closed again, so the caller's handle survives.
    const bool open = cm_paytype_file(CM_HANDLE, 0) < 0;
    if (open) cm_paytype_file(CM_OPEN, 0);
    for (const charge_work_row& row : rows) {
        cmpaytyp_row type{};
        // A row whose payment type cannot be read adds nothing, so its charges stay outstanding on
        // the ledger item.
        if (!cm_paytype_read(text_of(row.pay_type, sizeof row.pay_type).c_str(), 0, &type)) continue;
        // The fourth character of the charge code is the flag, accepted in either case.
        if (std::toupper(static_cast<unsigned char>(type.charge_code[3])) != 'I') continue;
        // VAT entries are added as well as charges, so the sum is gross.
        for (int i = 0; i < 10; ++i) included += row.amount[i];
    }
    if (open) cm_paytype_file(CM_CLOSE, 0);
    return included;
}

// The ledger item of the charge invoice, once posted: the charges the
// letters bear already come off it, and it points at the invoice the
// letters came from.
void item_settle(const std::string& account, const std::string& number, double included, const char* reference,
                 const char* category, const char* due_date) {
    char path[512];
    buildpath(path, "SLFILESDD", "slitem.m");
    dbi_handle items;
    // Without the ledger file the function returns quietly; the invoice has been handed to posting
    // by then.
    if (AOpen(path, nullptr, 1, items.out(), 1, 0) < 0) return;
    const int handle = items.get();
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%-8.8s%-10.10s", account.c_str(), number.c_str());
    slitem_row item{};
    slitem_x x{};
    FXMarkColumns(SLITEM_FILE, -1);
    // The item is read with a lock for the rewrite below. An item already closed is left as it is.
    if (FileReadx(SLITEM_FILE, -1, handle, 'D', 1, key, 1, &item, &x, 0, sizeof item, sizeof x) && item.status[0] != 'C') {
        // With nothing outstanding the item is simply closed; taking the included charges off
        // would make its balance negative.
        if (item.outstanding_currency == 0 && item.outstanding == 0) {
            field_set(item.status, "C");
        } else {
            const std::string currency = text_of(item.currency, sizeof item.currency);
            const double before = item.outstanding_currency;
            item.outstanding_currency -= included;
            // The base balance shrinks in proportion to the currency balance: with 120 outstanding
            // in currency, 100 in base and 30 included, 90 remain and the base becomes 100 * 90 /
            // 120 = 75. The test of before keeps the division from meeting zero.
            if (converting(currency) && before != 0)
                item.outstanding = item.outstanding * item.outstanding_currency / before;
            else
                item.outstanding -= included;
            // Rounded to six places so that a tiny remainder of floating-point arithmetic still
            // counts as settled. Both balances are then set to exactly 0.
            if (std::fabs(pellround(item.outstanding_currency, 6, 0)) == 0) {
                field_set(item.status, "C");
                item.outstanding = 0;
                item.outstanding_currency = 0;
            }
        }
        std::snprintf(item.item_text, sizeof item.item_text, "%-10.10s", reference ? reference : "");
        field_set(x.payment_category, category ? category : "");
        // The runs give no due date: the item keeps its own.
        if (due_date && *due_date) field_set(item.due_date, due_date);
        FXMarkColumns(SLITEM_FILE, -1);
        FileRewritex(SLITEM_FILE, -1, handle, &item, &x, nullptr, sizeof item, sizeof x);
        dbi_unlock(handle, 0);
    }
}

std::string amount_text(double v, int decimals, int width = 20) {
    char out[48];
    std::snprintf(out, sizeof out, "%*.*f", width, decimals, v);
    return out;
}

}  // namespace

int cm_charge_invoice_create(const int* work_handle, const char* customer, const char* invoice_date,
                             const char* payment_category, double charges, const char* reference_invoice,
                             const char* charge_code, const char* due_date, char* number_out) {
    // Emptied at the start, so the caller finds an empty string after any return of 0. The buffer
    // needs 11 bytes, for ten characters and the terminator.
    if (number_out) number_out[0] = '\0';
    dir_table slinv("SLFILESDD", "slinv.m", 1, 1);
    if (!slinv.ok()) {
        tell("couldnt_open_slinv");
        return 0;
    }
    const std::string batch = key_text("OPIBATCH");
    // Cut to eight characters, the width of the account in the invoice key and the ledger item
    // key.
    const std::string account = std::string(trim(customer ? customer : "")).substr(0, 8);

    std::string number;
    if (using_da0687()) {
        number = range_number(invoice_date, account, batch);
        if (number.empty()) {
            tell("no_invoice_created");
            return 0;
        }
    } else {
        const dir_table items("SLFILESDD", "slitem.m", 0, 0);
        number = series_number(slinv.handle, items.handle, batch, account);
        if (number.empty()) {
            tell("no_invoice_created");
            return 0;
        }
    }
    char prefix_text[32];
    // Batch OPI, account C100 and number OP/I000042 give 6 + 8 + 10 = 24 characters, the first two
    // padded on the right. A shorter number from a range gets its spaces in front.
    std::snprintf(prefix_text, sizeof prefix_text, "%-6.6s%-8.8s%10.10s", batch.c_str(), account.c_str(),
                  number.c_str());
    const std::string prefix(prefix_text);

    slinv_row page{};
    slinv_x x{};
    {
        slcust_row cust{};
        slcust_x cx{};
        const bool open = slcust_file(CM_HANDLE, 0) < 0;
        if (open) slcust_file(CM_OPEN, 0);
        char ckey[RECORD_KEY_MAX + 1] = {};
        std::snprintf(ckey, sizeof ckey, "%-8.8s", account.c_str());
        // When the customer cannot be read the record is zeroed: the invoice goes on with a blank
        // name and currency and is therefore treated as base currency.
        if (!slcust_read(ckey, 1, 0, &cust, &cx)) {
            cust = slcust_row{};
            cx = slcust_x{};
        }
        if (open) slcust_file(CM_CLOSE, 0);
        field_set(page.customer_name, text_of(cust.name, sizeof cust.name));
        field_set(page.alpha_code, text_of(cust.alpha, sizeof cust.alpha));
        field_set(page.currency, text_of(cust.currency, sizeof cust.currency));
        // The three codes share one field at offsets 0, 11 and 22. A full code puts its terminator
        // on the first byte of the next part, so the calls have to run in this order for the next
        // one to overwrite it.
        std::snprintf(page.tran_code, 12, "%s", text_of(cust.tran_code1, sizeof cust.tran_code1).c_str());
        std::snprintf(page.tran_code + 11, 12, "%s", text_of(cust.tran_code2, sizeof cust.tran_code2).c_str());
        std::snprintf(page.tran_code + 22, 11, "%s", text_of(cust.tran_code3, sizeof cust.tran_code3).c_str());
        if (using_da0370()) {
            const std::string reg = text_of(cx.vat_register, sizeof cx.vat_register);
            field_set(x.vat_register, reg);
            ceregs_row r{};
            if (!reg.empty() && vatreg_read(reg.c_str(), &r)) {
                field_set(x.normal_register, text_of(r.normal_register, sizeof r.normal_register));
                field_set(x.vat_type, text_of(r.type, sizeof r.type));
            } else {
                // A customer without a register, or with one that cannot be read, gets this type,
                // and the normal register stays blank.
                field_set(x.vat_type, "N");
            }
        }
    }
    const std::string currency = text_of(page.currency, sizeof page.currency);
    const bool convert = converting(currency);
    // The caller must have left the wanted rate as the last one used. It is copied here so that
    // the totals and the lines below are converted with the same record.
    rate_record rate = curr_last_rate();

    field_set(page.order_no, reference_invoice ? reference_invoice : "");
    field_set(page.invoice_date, invoice_date ? invoice_date : "");
    field_set(page.due_date, due_date ? due_date : "");
    char period[8] = {}, year[8] = {};
    cal_period_of(invoice_date, period, year);
    field_set(page.vat_period, period);
    char year4[8];
    std::snprintf(year4, sizeof year4, "%04d", year_fix(std::atoi(year)));
    field_set(page.vat_year, year4);
    // Stays 1 for a converted invoice too; the rates and operators actually applied go into the
    // extension record below.
    page.exchange_rate = 1.0;
    gettime();
    field_set(page.created_date, sysdate);
    field_set(page.created_time, systime);
    field_set(page.created_by, ch_getuser());
    page.direct_debit = 'n';
    field_set(page.posted, "N");
    field_set(x.payment_category, payment_category ? payment_category : "");
    // The totals come from the caller and not from the lines. The adjustment further down treats
    // any gap as a conversion difference, so charges has to equal the sum of the billed lines.
    page.gross_amount = charges;
    page.base_amount = charges;
    if (convert) {
        page.base_amount = curr_apply_rate(charges, &rate, -1);
        x.exrate1 = rate.rate;
        x.exrate2 = rate.cross_rate;
        field_set(x.exop1, field_text(rate.op, sizeof rate.op));
        field_set(x.exop2, field_text(rate.cross_op, sizeof rate.cross_op));
    } else {
        x.exrate1 = 1.0;
        field_set(x.exop1, "*");
    }

    const std::vector<charge_work_row> rows = work_rows(work_handle ? *work_handle : -1, charge_code);
    const double included = included_charges(rows);
    int page_no = 1;
    page_key(page, prefix, page_no);
    int slot = 0;
    // Starting below zero lets the first line qualify; of several equal lines the earliest is
    // kept.
    double base_sum = 0, largest = -1;
    int largest_page = 0, largest_slot = 0;
    for (const charge_work_row& row : rows) {
        for (int i = 0; i < CHARGE_WORK_LINES && !line_ends(row, i); ++i) {
            // A page is written only when another line needs room, so a number of lines that
            // exactly fills a page leaves no empty page behind it.
            if (slot == PAGE_LINES) {
                if (!page_write(slinv.handle, page, x, false)) {
                    tell("charge_invoice_not_written", prefix, errcode);
                    return 0;
                }
                // Only the key changes: the header and totals in the buffer carry over to the next
                // page.
                page_key(page, prefix, ++page_no);
                slot = 0;
            }
            double base = row.amount[i];
            if (convert) {
                base = curr_apply_rate(row.amount[i], &rate, -1);
                base_sum += base;
                if (row.amount[i] > largest) {
                    largest = row.amount[i];
                    largest_page = page_no;
                    largest_slot = slot;
                }
            }
            slot_fill(page, slot++, row, i, base);
        }
    }
    // After a page turn the unused slots still hold the lines of the previous page and would be
    // billed twice if they were kept.
    for (int s = slot; s < PAGE_LINES; ++s) slot_clear(page, s);
    if (!page_write(slinv.handle, page, x, false)) {
        tell("charge_invoice_not_written", prefix, errcode);
        return 0;
    }

    // The base lines must add up to the invoice's base amount: the
    // largest line takes the difference the conversion left.
    if (convert && largest_page > 0 && pellround(page.base_amount - base_sum, 6, 0) != 0) {
        slinv_row held{};
        slinv_x hx{};
        char key[RECORD_KEY_MAX + 1];
        std::snprintf(key, sizeof key, "%.24s/%03d", prefix.c_str(), largest_page);
        if (FileReadx(SLINV_FILE, -1, slinv.handle, 'D', 1, key, 1, &held, &hx, 0, sizeof held, sizeof hx)) {
            // If the base amount is 33.34 and three equal lines came to 11.11 each, the sum is
            // 33.33 and the first line becomes 11.12.
            const double fixed = slinv_slot_get(held, largest_slot).base + page.base_amount - base_sum;
            slinv_slot_put_base(held, largest_slot, pellround(fixed, curr_decimals(""), 0));
            page_write(slinv.handle, held, hx, true);
            dbi_unlock(slinv.handle, 0);
            // The list below prints from page, so it has to show the adjusted amount when the last
            // page was the one changed.
            if (largest_page == page_no) page = held;
        }
    }

    cm_charge_invoice_list(page);
    // The invoice entry's posting opens the invoices itself.
    slinv.close();

    {
        // Posting may leave another rate as the last one used, so the caller's is kept and put
        // back.
        const rate_record kept = curr_last_rate();
        app_context_scope context("sl", "invoice_entry", 10);
        sl_invoice_post_entry(batch.c_str(), number.c_str(), -1, "op", 0);
        curr_set_last_rate(kept);
    }
    // Has to follow the posting, since it works on the ledger item filed under this account and
    // number.
    item_settle(account, number, included, reference_invoice, payment_category, due_date);
    if (number_out) std::snprintf(number_out, 11, "%-10.10s", number.c_str());
    return 1;
}

void cm_charge_invoice_list(const slinv_row& page) {
    app_context_scope context("sl", "invoice_entry", 10);
    // Missing keys abort before the spool is opened, so no half-printed list is left.
    if (!syskey_exists("LOCALDEC")) aborterr(fmsg("syskey_not_found", "LOCALDEC"));
    if (!syskey_exists("CMFILESDD")) aborterr(fmsg("syskey_not_found", "CMFILESDD"));
    const int local = std::atoi(key_text("LOCALDEC").c_str());
    // Job costing counts only when it is both installed and posted to from sales; it selects the
    // heading and decides whether job codes are printed.
    const bool jc = key_text("JC_INSTAL") == "YES" && key_text("SLJCPOST") == "YES";
    const bool nl = key_text("NL_INSTAL") == "YES";
    dir_table masters("NLFILESDD", "nlmast.m", 0, 0);
    dir_table codes("NLFILESDD", "nlcode.m", 0, 0);

    const int spool = spoolopn(4, fmsg("charge_invoice_list"));
    // Without a spool the list is left out, and the caller carries on with the posting.
    if (spool < 0) return;
    useprint("print_form", spool);
    if (user_present()) {
        fkeys(fmsg("printing_in_progress"));
        flushscr();
    }
    const std::string key(page.invoice_key, 28);
    // The key is taken apart at fixed positions: 0 to 5 is the batch, 6 to 13 the account and 14
    // to 23 the number.
    printfld(jc ? "main_header1" : "main_header2", "batch_no", key.substr(0, 6));
    const std::string currency = text_of(page.currency, sizeof page.currency);
    // Base amounts are printed with the local decimals and currency amounts with those of the
    // currency; a blank currency uses the local ones for both.
    const int cur_dec = currency.empty() ? local : currency_dec_places(currency.c_str());
    std::vector<print_pair> head = {
        {"customer_no", key.substr(6, 8)},
        {"invoice_no", key.substr(14, 10)},
        {"ref_no", text_of(page.order_no, sizeof page.order_no)},
        {"invoice_date", text_of(page.invoice_date, sizeof page.invoice_date)},
        {"due_date", text_of(page.due_date, sizeof page.due_date)},
        {"amount", amount_text(page.base_amount, local)},
        {"discount", amount_text(page.settle_disc_amount, cur_dec)},
        {"sett_disc_date", text_of(page.settle_disc_date, sizeof page.settle_disc_date)},
        {"currency", currency},
        {"cust_name", text_of(page.customer_name, sizeof page.customer_name)},
        {"analysis1", slinv_tran_code(page, 0)},
        {"analysis2", slinv_tran_code(page, 1)},
        {"analysis3", slinv_tran_code(page, 2)},
        {"direct_debit", std::string(1, page.direct_debit ? page.direct_debit : ' ')},
    };
    // Added only for an invoice that names a currency, just like foreign_value on the lines below.
    if (!currency.empty()) head.push_back({"foreign_amount", amount_text(page.gross_amount, cur_dec)});
    printfld_list("detail_line1", head);
    for (int s = 0; s < PAGE_LINES; ++s) {
        // This is a copy, so the narrative filled in and the job codes dropped below affect the
        // print and not the stored page.
        slinv_slot line = slinv_slot_get(page, s);
        // An empty slot is skipped and does not end the list, so lines after a gap are still
        // printed.
        if (line.nominal.empty()) continue;
        if (nl && line.narrative.empty()) {
            char k[RECORD_KEY_MAX + 1];
            std::snprintf(k, sizeof k, "%s", line.nominal.c_str());
            nlcode_row c{};
            nlmast_row m{};
            // The description is sought in nlcode.m first and then in nlmast.m; if neither has the
            // account the narrative stays blank.
            if (codes.ok() && ARead(codes.handle, DBI_EQUAL, k, 1, 0, &c, sizeof c) >= 0)
                line.narrative = text_of(c.description, sizeof c.description);
            else if (masters.ok() && ARead(masters.handle, DBI_EQUAL, k, 1, 0, &m, sizeof m) >= 0)
                line.narrative = text_of(m.description, sizeof m.description);
        }
        if (!jc) line.job.clear(), line.job_cost.clear();
        std::vector<print_pair> f = {
            {"vat_code", line.vat_code},
            {"nl_code", line.nominal},
            {"nl_desc", line.narrative},
            {"value", amount_text(line.base, local)},
            {"job_code", line.job},
            {"expence_code", line.job_cost},
            {"goods_vat", std::string(1, line.type)},
        };
        if (!currency.empty()) f.push_back({"foreign_value", amount_text(line.amount, cur_dec)});
        printfld_list("detail_line2", f);
    }
    // The count is fixed at 1 because the list covers a single invoice, whatever its number of
    // lines.
    char items[16];
    std::snprintf(items, sizeof items, "%10d", 1);
    printfld("totals", "no_of_items", std::string(items), "total_foreign_amount",
             amount_text(page.gross_amount, 5), "total_amount", amount_text(page.base_amount, 5));
    endprint("print_form");
    spoolcl(spool);
}

int cm_charges_to_invoice(int work_handle, double charges, const char* invoice_key) {
    dir_table slinv("SLFILESDD", "slinv.m", 1, 1);
    if (!slinv.ok()) {
        tell("couldnt_open_slinv");
        return 0;
    }
    char prefix_text[32];
    // Padded to the full 24 characters, because the page keys and page_key rely on that length.
    std::snprintf(prefix_text, sizeof prefix_text, "%-24.24s", invoice_key ? invoice_key : "");
    const std::string prefix(prefix_text);

    // Every page carries the invoice's amounts: the charges go onto each.
    std::vector<std::pair<slinv_row, slinv_x>> pages;
    char key[RECORD_KEY_MAX + 1];
    // Pages are numbered without gaps from 1, so the first missing one ends the invoice. They are
    // read without being held; page_write locks each one when it is rewritten.
    for (int n = 1; n < 1000; ++n) {
        slinv_row row{};
        slinv_x x{};
        std::snprintf(key, sizeof key, "%s/%03d", prefix.c_str(), n);
        FXMarkColumns(SLINV_FILE, SLINVE_FILE);
        if (!FileReadx(SLINV_FILE, -1, slinv.handle, 'D', 1, key, 0, &row, &x, 0, sizeof row, sizeof x)) break;
        pages.emplace_back(row, x);
    }
    // An unknown invoice returns 0 before anything is written.
    if (pages.empty()) return 0;
    const std::string currency = text_of(pages[0].first.currency, sizeof pages[0].first.currency);
    const bool convert = converting(currency);
    rate_record rate{};
    double converted = charges;
    if (convert) {
        const slinv_x& x0 = pages[0].second;
        // Converts with the rates stored on the invoice and not with the current ones, so the
        // added charges match its existing lines. The call is made for the rate record it leaves
        // behind, which is picked up next.
        curr_convert_with_rates(syskey_basecurr(), currency.c_str(), x0.exrate1, field_text(x0.exop1).data(),
                                x0.exrate2, field_text(x0.exop2).data(), "", "", 0, 1);
        rate = curr_last_rate();
        converted = curr_apply_rate(charges, &rate, -1);
    }
    // The pages are changed in place through references, so the last page copied below already has
    // the new totals; a copy taken earlier would write the old ones back.
    for (auto& [row, x] : pages) {
        row.gross_amount += charges;
        row.base_amount += converted;
        if (!page_write(slinv.handle, row, x, true)) return 0;
    }

    slinv_row page = pages.back().first;
    slinv_x px = pages.back().second;
    // The digits start one place after the slash: a key ending in /003 gives 3.
    int page_no = std::atoi(page.invoice_key + INVOICE_KEY + 1);
    int slot = 0;
    // Finds the slot after the last used one, so gaps before it are not filled: with slots 0, 1
    // and 3 in use the next is 4. On a full page the result is PAGE_LINES, and the first charge
    // opens a new page.
    for (int s = 0; s < PAGE_LINES; ++s)
        if (!slinv_slot_get(page, s).nominal.empty()) slot = s + 1;
    // True while the buffer holds a page that is already stored. The first write then rewrites
    // that page, and the later ones add new rows.
    bool existing = true;
    charge_work_row row{};
    char wkey[RECORD_KEY_MAX + 1] = {};
    for (int mode = DBI_FIRST; dbi_read(work_handle, mode, wkey, 1, 0, &row, sizeof row) >= 0; mode = DBI_NEXT) {
        for (int i = 0; i < CHARGE_WORK_LINES && !line_ends(row, i); ++i) {
            if (slot == PAGE_LINES) {
                if (!page_write(slinv.handle, page, px, existing)) return 0;
                existing = false;
                page_key(page, prefix, ++page_no);
                // The new page keeps the header and totals of the old one but none of its lines.
                for (int s = 0; s < PAGE_LINES; ++s) slot_clear(page, s);
                slot = 0;
            }
            const double base = convert ? curr_apply_rate(row.amount[i], &rate, -1) : row.amount[i];
            slot_fill(page, slot++, row, i, base);
        }
    }
    for (int s = slot; s < PAGE_LINES; ++s) slot_clear(page, s);
    // The page in hand is written even when the work table gave no lines; the result is 1 only if
    // this last write succeeds.
    return page_write(slinv.handle, page, px, existing) ? 1 : 0;
}
