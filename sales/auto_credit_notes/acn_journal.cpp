// The invoice run's side of automatic credit notes: the pairs of credit
// note and credited invoice collected in the run's work table, and the
// sales journals that set them against each other at the end of the run.
//
// Each batch is written in one transaction with its number (SLLASTJRN)
// and then posted by the sales journal posting, whose run is one
// transaction of its own: a run killed while it posts leaves the batch's
// lines whole and unposted, and the next run posts them before its own.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/postings/sales_journal_posting/sales_journal_posting.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "platform/screen/appctx.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/calendar.h"
#include "records/catalogue/system_keys.h"
#include "records/tables/sales_cash_io.h"
#include "sales/auto_credit_notes/auto_credit_notes.h"
#include "sales/invoice_run/invoice_run_context.h"
#include "tables/sales_ledger.h"

namespace {

constexpr int JOURNAL_ROW = SLCASH_NATIVE_LENGTH;
// Where the work row keeps its fields.
constexpr int WORK_ACCOUNT = 0, WORK_CREDIT_INVOICE = 10, WORK_CREDITED_INVOICE = 22, WORK_VALUE = 34;
// Fields of the journal line that the posting does not name.
constexpr int LINE_BANK = 40, LINE_NAME = 44, LINE_ALPHA = 78, LINE_PAYMENT = 104, LINE_SPARE = 784,
              LINE_USER = 879, LINE_TIME = 899, LINE_DETAIL = 1807;
// The customer's codes that the line carries (11 characters each).
constexpr int CUSTOMER_CODES[3] = {312, 324, 336};
// The contra code of the credited invoice's item.
constexpr int ITEM_CONTRA = 324;

std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

void put_text(char* row, int at, size_t width, std::string_view text) { field_set(row + at, width, text); }


// The ledger account of an order: its statement account, else its invoice
// account, else its customer.
std::string ledger_account(const ophead_row& order) {
    std::string account = text_of(order.statement_account, sizeof order.statement_account);
    if (account.empty()) account = text_of(order.invoice_account, sizeof order.invoice_account);
    if (account.empty()) account = text_of(order.customer, sizeof order.customer);
    return account;
}

// The text the journal lines carry as their narrative: the first ten
// characters of "ACN_post". Left batches are known by it.
std::string narrative() { return fmsg("ACN_post").substr(0, 10); }

struct work_row {
    std::string account, credit_invoice, credited_invoice;
    double value = 0;
};

std::vector<work_row> read_work_rows(const std::string& path) {
    std::vector<work_row> rows;
    const dbi_handle work(dbi_open(path.c_str(), 0, 0, 0));
    if (!work.ok()) return rows;
    char row[ACN_WORK_ROW_BYTES];
    for (int s = dbi_read(work.get(), DBI_FIRST, nullptr, 1, 0, row, sizeof row); s >= 0;
         s = dbi_read(work.get(), DBI_NEXT, nullptr, 1, 0, row, sizeof row)) {
        work_row r;
        r.account = text_of(row + WORK_ACCOUNT, 10);
        r.credit_invoice = text_of(row + WORK_CREDIT_INVOICE, 12);
        r.credited_invoice = text_of(row + WORK_CREDITED_INVOICE, 12);
        r.value = field_double(row + WORK_VALUE);
        rows.push_back(r);
    }
    return rows;
}

// Whether sljrn.m holds a row of the batch; positions nothing the caller
// relies on.
bool batch_has_rows(int sljrn, const char* batch) {
    char key[64] = {};
    std::snprintf(key, sizeof key, "%-6.6s", batch);
    char row[JOURNAL_ROW];
    slcash_read(sljrn, key, 0, row, nullptr, 0);
    if (errcode >= 0) return true;
    slcash_read_next(sljrn, key, 0, row, nullptr, 0);
    return errcode >= 0 && std::strncmp(row, batch, 6) == 0;
}

// The open tables of a batch's lines.
struct line_tables {
    dbi_handle sljrn, customers, items, calendar;
};

// Journal line n of the batch for the work row.
int write_line(line_tables& t, const char* batch, int n, const work_row& w) {
    char row[JOURNAL_ROW] = {};
    const std::string date = datconv(today());
    char reference[16];
    std::snprintf(reference, sizeof reference, "%6.6s/%03d", batch, n);
    // The key's parts are whole-width, padded with blanks.
    field_pad(row + SLJRN_BATCH, 6, batch);
    field_pad(row + SLJRN_ACCOUNT, 8, w.account.substr(0, 8));
    field_pad(row + SLJRN_REFERENCE, 10, reference);
    put_text(row, SLJRN_SUFFIX, 5, "/001");
    put_text(row, SLJRN_DATE, 10, date);
    put_text(row, LINE_BANK, 4, "   ");

    slcust_row customer{};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-8.8s", w.account.c_str());
    if (t.customers.ok() && ARead(t.customers.get(), DBI_EQUAL, key, 1, 0, &customer, sizeof customer) >= 0) {
        put_text(row, LINE_NAME, 34, text_of(customer.name, sizeof customer.name));
        put_text(row, LINE_ALPHA, 10, text_of(customer.alpha, sizeof customer.alpha));
        put_text(row, SLJRN_CURRENCY, 4, text_of(customer.currency, sizeof customer.currency));
        const char* bytes = reinterpret_cast<const char*>(&customer);
        for (int i = 0; i < 3; ++i) put_text(row, SLJRN_ANALYSIS[i], 11, text_of(bytes + CUSTOMER_CODES[i], 11));
    }
    put_text(row, SLJRN_SECOND_REFERENCE, 12, narrative());
    put_text(row, LINE_PAYMENT, 2, " ");
    put_text(row, sljrn_item_at(1), 12, w.credited_invoice);
    put_text(row, sljrn_item_at(2), 12, w.credit_invoice);
    field_put_double(row + sljrn_allocation_at(1), w.value);
    field_put_double(row + sljrn_allocation_at(2), -w.value);
    put_text(row, LINE_SPARE, 4, "   ");
    put_text(row, SLJRN_POSTED, 2, "N");
    gettime();
    put_text(row, LINE_USER, 11, ch_getuser());
    put_text(row, SLJRN_ANALYSIS[4], 9, sysdate);
    put_text(row, LINE_TIME, 10, systime);

    char item_key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(item_key, sizeof item_key, "%-8.8s%-10.10s", w.account.c_str(), w.credited_invoice.c_str());
    slitem_row item{};
    if (t.items.ok() && ARead(t.items.get(), DBI_EQUAL, item_key, 1, 0, &item, sizeof item) >= 0)
        std::memcpy(row + SLJRN_CONTRA_CODE, reinterpret_cast<const char*>(&item) + ITEM_CONTRA, 4);
    put_text(row, SLJRN_POSTING_DATE, 9, date);
    char period[4] = {}, year[4] = {};
    if (cal_period_of_date_h(date.c_str(), period, year, syskey_value("FINPERCAL"), t.calendar.get())) {
        put_text(row, SLJRN_PERIOD, 3, period);
        char four[8];
        std::snprintf(four, sizeof four, "%4d", fixyear(std::atoi(year)));
        put_text(row, SLJRN_YEAR, 5, four);
    }
    row[LINE_DETAIL] = ' ';
    slcash_write(t.sljrn.get(), row, nullptr, 0);
    return errcode;
}

// Writes the rows of one batch under the next batch number, in one
// transaction with the number. 0 with the batch in batch; -1 when no
// number could be had ("no_acn_jrn_batch" logged), -2 after a failed
// write (nothing of the batch kept).
int write_batch(const std::vector<work_row>& rows, size_t from, size_t count, char* batch) {
    line_tables t;
    t.sljrn.reset(dbi_open(buildpath("SLFILESDD", "sljrn.m").c_str(), 1, 0, 1));
    t.customers.reset(dbi_open(buildpath("SLFILESDD", "slcust.m").c_str(), 0, 0, 0));
    t.items.reset(dbi_open(buildpath("SLFILESDD", "slitem.m").c_str(), 0, 0, 0));
    t.calendar.reset(dbi_open(buildpath("CEFILESDD", "cecaldr.m").c_str(), 0, 0, 0));
    if (!t.sljrn.ok()) {
        printlog(fmsg("no_acn_jrn_batch"));
        return -1;
    }
    dbi_transaction transaction;
    char number[8] = {};
    if (!acn_next_journal_batch(number, t.sljrn.get())) {
        printlog(fmsg("no_acn_jrn_batch"));
        return -1;
    }
    std::snprintf(batch, 7, "SJ%.4s", number);
    for (size_t i = 0; i < count; ++i) {
        if (write_line(t, batch, static_cast<int>(i + 1), rows[from + i]) < 0) {
            printlog(fmsg("acn_line_failed", batch, static_cast<int>(i + 1), errcode));
            return -2;
        }
    }
    if (transaction.commit() < 0) {
        printlog(fmsg("acn_line_failed", batch, 0, errcode));
        return -2;
    }
    return 0;
}

// The run's work table, from its start-up to its end (empty in instant
// mode, which collects nothing).
std::string run_work_path;

}  // namespace

// ---------------------------------------------------------------- work table

int acn_work_table_create(std::string& path) {
    char name[32];
    std::snprintf(name, sizeof name, "jr%05d.t", static_cast<int>(uniqueno() % 100000));
    char full[512];
    if (!buildpath(full, "WORKDD", name)) return DBI_ERROR;
    const int status = dbi_create(full, 0, ACN_WORK_ROW_BYTES, 0, 0, {{0, 8}});
    if (status < 0) return status;
    path = full;
    return 0;
}

int acn_collect(const ophead_row& credit, const ophead_x& credit_x, const char* credit_invoice, int sl_post,
                double value, const std::string& work_path) {
    const std::string credited = text_of(credit_x.acn_from_order, sizeof credit_x.acn_from_order);
    if (credited.empty() || credit_x.match_items[0] != 'y') return 0;
    const std::string order = text_of(credit.order_number, sizeof credit.order_number);
    char credited_invoice[12] = {};
    if (!sl_post) {
        printlog(fmsg("no_acn_post_1", order));
        return 0;
    }
    if (!acn_invoice_open_item(credited.c_str(), credited_invoice)) {
        printlog(fmsg("no_acn_post_2", order));
        return 0;
    }
    const dbi_handle work(dbi_open(work_path.c_str(), 1, 0, 1));
    char row[ACN_WORK_ROW_BYTES] = {};
    put_text(row, WORK_ACCOUNT, 10, ledger_account(credit));
    put_text(row, WORK_CREDIT_INVOICE, 12, rtrim(credit_invoice ? credit_invoice : ""));
    put_text(row, WORK_CREDITED_INVOICE, 12, rtrim(credited_invoice));
    field_put_double(row + WORK_VALUE, value);
    if (!work.ok() || dbi_write(work.get(), row, sizeof row, 0) < 0) {
        printlog(fmsg("acn_collect_failed", order, errcode));
        return 0;
    }
    return -1;
}

// ---------------------------------------------------------------- journals

int acn_next_journal_batch(char* batch, int sljrn_handle) {
    const int sysdir = sysdir_handle(0, 0) >= 0 ? sysdir_handle(0, 0) : sysdir_handle(1, 1);
    // A store that gives way to another writer reads the series again.
    const int taken = take_giving_way([&] {
        char key[13];
        std::snprintf(key, sizeof key, "%-12.12s", "SLLASTJRN");
        sysdir_rec row{};
        if (ARead(sysdir, DBI_EQUAL, key, 1, 1, &row, sizeof row) < 0) {
            fpopmsg(errcode == LOCKED ? "system_key_locked" : "system_key_invalid", "SLLASTJRN");
            return 0;
        }
        int n = std::atoi(std::string(field_text(row.value, sizeof row.value)).c_str());
        char number[8] = {};
        // One full cycle of the 9999 numbers at most.
        for (int tries = 0;; ++tries) {
            if (tries >= 9999) {
                dbi_unlock(sysdir, 0);
                fpopmsg("numbers_exhausted", "SLLASTJRN");
                return 0;
            }
            n = n >= 0 && n < 9999 ? n + 1 : 1;
            std::snprintf(number, sizeof number, "%04d", n);
            char candidate[8];
            std::snprintf(candidate, sizeof candidate, "SJ%s", number);
            if (!batch_has_rows(sljrn_handle, candidate)) break;
        }
        field_set(row.value, sizeof row.value, number);
        const int written = give_way_when_locked(sysdir, ARewrite(sysdir, &row, sizeof row, 0));
        if (written == ROW_GIVEN_WAY) return ROW_GIVEN_WAY;
        dbi_unlock(sysdir, 0);
        if (written < 0) {
            fpopmsg("system_key_locked", "SLLASTJRN");
            return 0;
        }
        std::snprintf(batch, 5, "%s", number);
        return -1;
    });
    if (taken != ROW_GIVEN_WAY) return taken;
    fpopmsg("system_key_locked", "SLLASTJRN");
    return 0;
}

int acn_journal_post(const char* batch) {
    saveapp();
    setapp("sl", "journal_entry", 10);
    const sl_jrn_outcome outcome = sl_jrn_post(batch);
    restapp();
    if (outcome != SL_JRN_POSTED) printlog(fmsg("acn_batch_not_posted", batch));
    return outcome == SL_JRN_POSTED ? 0 : -1;
}

int acn_journal(const std::string& work_path) {
    const std::vector<work_row> rows = read_work_rows(work_path);
    int posted = 0;
    for (size_t from = 0; from < rows.size(); from += ACN_BATCH_LINES) {
        const size_t count = std::min<size_t>(ACN_BATCH_LINES, rows.size() - from);
        char batch[8] = {};
        const int written = write_batch(rows, from, count, batch);
        if (written == -1) break;
        if (written < 0) continue;
        if (acn_journal_post(batch) == 0) ++posted;
    }
    return posted;
}

int acn_post_left_batches() {
    std::vector<std::string> left;
    {
        const dbi_handle sljrn(dbi_open(buildpath("SLFILESDD", "sljrn.m").c_str(), 0, 0, 0));
        if (!sljrn.ok()) return 0;
        const std::string ours = narrative();
        char key[64] = {};
        char row[JOURNAL_ROW];
        std::snprintf(key, sizeof key, "%-6.6s", "SJ");
        slcash_read(sljrn.get(), key, 0, row, nullptr, 0);
        std::string batch;
        bool waiting = false, any_posted = false;
        const auto settle = [&] {
            if (!batch.empty() && waiting && !any_posted) left.push_back(batch);
        };
        for (slcash_read_next(sljrn.get(), key, 0, row, nullptr, 0); errcode >= 0 && std::strncmp(row, "SJ", 2) == 0;
             slcash_read_next(sljrn.get(), key, 0, row, nullptr, 0)) {
            const std::string this_batch(row, 6);
            if (this_batch != batch) {
                settle();
                batch = this_batch;
                waiting = any_posted = false;
            }
            if (text_of(row + SLJRN_SECOND_REFERENCE, 12) != rtrim(ours)) continue;
            if (row[SLJRN_POSTED] == 'Y') any_posted = true;
            if (row[SLJRN_POSTED] == 'N') waiting = true;
        }
        settle();
    }
    int posted = 0;
    for (const std::string& batch : left) {
        printlog(fmsg("acn_batch_left_posted", batch));
        if (acn_journal_post(batch.c_str()) == 0) ++posted;
    }
    return posted;
}

// ---------------------------------------------------------------- the run's services

void acn_run_begin(invoice_run_context&) {
    run_work_path.clear();
    std::string path;
    if (acn_work_table_create(path) < 0) {
        printlog(fmsg("acn_work_table_failed", errcode));
        return;
    }
    run_work_path = path;
}

void acn_run_credit_note(invoice_run_context& ctx, double value) {
    if (run_work_path.empty()) return;
    acn_collect(ctx.order_header, ctx.order_header_x, ctx.doc_number, ctx.sl_post_on, value, run_work_path);
}

void acn_run_end(invoice_run_context&) {
    if (run_work_path.empty()) return;
    const std::string path = run_work_path;
    run_work_path.clear();
    acn_post_left_batches();
    acn_journal(path);
    dbi_drop(path.c_str(), 0, 0);
}
