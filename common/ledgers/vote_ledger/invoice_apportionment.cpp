// The vote apportionment of one invoice: an amount paid or posted is
// shared over the invoice's analysis lines in proportion to what each line
// still has outstanding, the VAT of each VAT code by the vote ledger's VAT
// method and the discount taken the same way; the shares become lines of
// the run's vote posting work file (and job-cost vote lines), and the
// invoice's vote extension or vote status records what has been posted.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/ledgers/ledger_services/vote_settings.h"
#include "common/ledgers/vote_ledger/ledger_vote_posting.h"
#include "common/ledgers/vote_ledger/ledger_vote_run.h"
#include "common/ledgers/vote_ledger/vote_apportion.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/db/discrete_scope.h"
#include "platform/base/process.h"
#include "platform/db/company.h"
#include "platform/print/runlog.h"
#include "records/access/record_access.h"
#include "records/services/record_services.h"
#include "tables/vote_ledger.h"

namespace {

constexpr int ROW_KEY = 29;  // the invoice record's key: invoice key, "/", record number

// One row of the apportionment: a line's share, the VAT share of its line
// or the line's part of the discount.
struct share_row {
    std::string account;    // to post
    std::string line_code;  // the analysis line's own code (the narrative)
    std::string job, expense;
    std::string vat_code;
    std::string kind;
    int line = 0;
    size_t record = 0;  // of the invoice's records
    int row_type = 0;  // 0 line, 1-3 VAT by method, -1 discount
    double amount = 0;
    double original = 0;
    double outstanding = 0;
};

struct vat_entry {
    int method = 2;
    double goods = 0;  // the goods lines of the code
    double vat = 0;    // its other lines
    double goods_so_far = 0;
    double vat_so_far = 0;
};

struct invoice_record {
    std::vector<char> row;
    plvlex_row extension{};
    bool has_extension = false;
};

std::string line_text(const std::vector<char>& row, int offset, int width, int line) {
    return vl_text(row.data(), offset + line * width, width);
}

double posted_line(const invoice_record& r, int line) {
    if (!r.has_extension) return 0;
    return vl_double(r.extension.posted_lines, line * 8);
}

std::vector<invoice_record> invoice_records(const vl_posting_run& run, int invoices, int extensions,
                                            const std::string& batch, const std::string& account,
                                            const std::string& number) {
    std::vector<invoice_record> records;
    char wanted[24];
    std::snprintf(wanted, sizeof wanted, "%-8.8s%-10.10s", account.c_str(), number.c_str());
    const int length = run.invoice->row_length;
    std::vector<char> row(length, '\0');
    char key[RECORD_KEY_MAX] = {};
    if (!batch.empty()) {
        char prefix[48];
        std::snprintf(prefix, sizeof prefix, "%-6.6s%s", batch.c_str(), wanted);
        std::snprintf(key, sizeof key, "%s", prefix);
        dbi_read(invoices, DBI_EQUAL, key, 1, 0, nullptr, 0);
        while (dbi_read(invoices, DBI_NEXT, key, 1, 0, row.data(), length) >= 0 &&
               std::strncmp(row.data(), prefix, VL_INVOICE_KEY) == 0)
            records.push_back({row, {}, false});
    }
    if (records.empty()) {
        // An invoice paid by a cash batch lies in a batch of its own: its
        // records are found by account and number.
        for (int mode = DBI_FIRST; dbi_read(invoices, mode, key, 1, 0, row.data(), length) >= 0; mode = DBI_NEXT)
            if (std::strncmp(row.data() + 6, wanted, 18) == 0) records.push_back({row, {}, false});
    }
    for (invoice_record& r : records) {
        char k[RECORD_KEY_MAX] = {};
        std::snprintf(k, sizeof k, "%.*s", ROW_KEY, r.row.data());
        r.has_extension = extensions >= 0 &&
                          dbi_read(extensions, DBI_EQUAL, k, 1, 0, &r.extension, sizeof r.extension) >= 0;
    }
    return records;
}

// The posting lines of the rows: a line row followed by a VAT row of
// method 1 is one line of the two amounts, on the VAT row's fields.
void work_post(vl_posting_run& run, const std::vector<share_row>& rows, const std::string& reference,
               const std::string& date, const std::string& invoice_key, const std::string& effective_date) {
    const double sign = (run.type == "PR" || run.type == "SR") ? -1 : 1;
    for (size_t i = 0; i < rows.size(); ++i) {
        share_row r = rows[i];
        if (r.row_type == 0 && i + 1 < rows.size() && rows[i + 1].row_type == 1) {
            const double amount = r.amount;
            r = rows[++i];
            r.amount += amount;
        }
        const double value = pellround(r.amount * sign, run.decimals);
        vl_line_write(run, r.account, reference, date, r.line_code, value, r.vat_code, r.kind, effective_date);
        if (!run.job_file || r.job.empty()) continue;
        std::string job = r.job, expense = r.expense;
        const std::string& fallback = run.sales ? run.default_revenue : run.default_expense;
        if (!run.jc_directory.empty()) {
            const dbi_handle jobs(dbi_open((run.jc_directory + "jcmast.m").c_str(), 0, 0, 0));
            const dbi_handle codes(dbi_open((run.jc_directory + "jcexps.m").c_str(), 0, 0, 0));
            char key[RECORD_KEY_MAX] = {};
            std::snprintf(key, sizeof key, "%s", job.c_str());
            if (!(jobs.ok() && dbi_read(jobs.get(), DBI_EQUAL, key, 1, 0, nullptr, 0) >= 0) &&
                !run.default_job.empty())
                job = run.default_job;
            std::snprintf(key, sizeof key, "%s", expense.c_str());
            if (!(codes.ok() && dbi_read(codes.get(), DBI_EQUAL, key, 1, 0, nullptr, 0) >= 0) && !fallback.empty())
                expense = fallback;
        }
        if (std::fprintf(run.job_file, "%-10.10s%-10.10s%-8.8s%-20.20s%-1.1s%20.5f%20.5f%-10.10s%-10.10s\n",
                         job.c_str(), expense.c_str(), date.c_str(), r.line_code.c_str(), run.sales ? "R" : "P",
                         0.0, value, invoice_key.substr(6, 10).c_str(), invoice_key.substr(14, 10).c_str()) < 0)
            run.status = -1;
    }
}

// The invoice's shares in its apportionment work table ("vl" and five
// characters of a unique number, in WORKDD): the table the clerk changes
// them in. Its path, "" when it could not be made (the shares then post
// as worked out). The posting runs in its own transaction and asks the
// clerk over the table, so the table is made and filled in a discrete
// transaction that commits at once: the work directory's store, which
// every clerk's work tables share, stays free while the clerk answers.
std::string shares_table(const std::vector<share_row>& rows, const std::string& invoice_key,
                         const std::string& narrative) {
    dbi_discrete_scope work_writes;
    char number[16];
    std::snprintf(number, sizeof number, "%5ld", uniqueno() % 100000);
    const std::string path = buildpath("WORKDD", "vl" + std::string(trim(number)).substr(0, 5) + ".t");
    dbi_drop(path.c_str(), 0, 0);
    if (dbi_create(path.c_str(), 0, sizeof(vlapport_row), 0, 1, {{0, 10}}) != 0) return "";
    const dbi_handle table(dbi_open(path.c_str(), 1, 0, 1));
    if (!table.ok()) return "";
    int sequence = 0;
    for (const share_row& r : rows) {
        vlapport_row w{};
        char key[16];
        std::snprintf(key, sizeof key, "%010d", sequence++);
        field_set(w.ap_key, key);
        field_set(w.vote_account, r.account);
        field_set(w.nom_account, r.line_code);
        field_set(w.code, r.job);
        field_set(w.expense, r.expense);
        field_set(w.invoice, invoice_key);
        field_set(w.narrative, narrative);
        field_set(w.vat_code, r.vat_code);
        field_set(w.kind, r.kind);
        w.line_no = r.line;
        w.vat_indicator = r.row_type;
        w.line_amount = r.amount;
        w.original = r.original;
        w.maximum = r.outstanding;
        if (dbi_write(table.get(), &w, sizeof w, 0) < 0) {
            dbi_drop(path.c_str(), 0, 0);
            return "";
        }
    }
    return path;
}

// The amounts of the work table's rows, in key order, back into rows.
void shares_read_back(int handle, std::vector<share_row>& rows) {
    vlapport_row w{};
    char key[64] = {};
    size_t i = 0;
    for (int s = dbi_read(handle, DBI_FIRST, key, 1, 0, &w, sizeof w); s >= 0 && i < rows.size();
         s = dbi_read(handle, DBI_NEXT, key, 1, 0, &w, sizeof w))
        rows[i++].amount = w.line_amount;
}

// One invoice's apportionment: the run, the invoice's records and what
// the passes work out from them.
struct apportionment {
    apportionment(vl_posting_run& r, std::vector<invoice_record>& recs, double paid)
        : run(r), layout(*r.invoice), records(recs), amount(paid) {
        total = vl_double(records[0].row.data(), VL_INV_TOTAL);
        posted = records[0].has_extension ? records[0].extension.posted_total : 0;
        open = total - posted;
    }
    vl_posting_run& run;
    const vl_invoice_layout& layout;
    std::vector<invoice_record>& records;
    double amount;
    double total = 0, posted = 0, open = 0;
    double goods_share = 0, vat_share = 0;
    bool has_goods = false;
    std::map<std::string, vat_entry> codes;
    double discount_total = 0, discount_base = 0;
    std::vector<share_row> rows;
    bool uneven = false;  // a share differs from what its line has open

    double R(double v) const { return pellround(v, run.decimals); }
    // The amount's share of what a line has outstanding.
    double share(double outstanding) const { return open == 0 ? 0 : R(amount / open * outstanding); }
};

// The first pass: the goods and VAT shares and the sums of each VAT code,
// with the code's VAT method for a payment or a posting.
void apportion_sums(apportionment& a, bool payment) {
    for (const invoice_record& r : a.records)
        for (int n = 0; n < VL_INVOICE_LINES; ++n) {
            if (line_text(r.row, VL_INV_CODE, 18, n).empty()) continue;
            const double line_amount = vl_double(r.row.data(), VL_INV_AMOUNT + 8 * n);
            const bool goods = line_text(r.row, a.layout.kind, 2, n) == "G";
            const double s = a.share(line_amount - posted_line(r, n));
            (goods ? a.goods_share : a.vat_share) += s;
            a.has_goods = a.has_goods || goods;
            const std::string vat_code = line_text(r.row, a.layout.vat_code, 4, n);
            auto [entry, added] = a.codes.try_emplace(vat_code);
            if (added)
                entry->second.method = payment ? vl_vat_method1(vat_code.c_str()) : vl_vat_method2(vat_code.c_str());
            (goods ? entry->second.goods : entry->second.vat) += line_amount;
        }
}

// The invoice's part of the batch's shared figure is its discount part;
// the discount is shared by the goods (the amount without goods lines).
void apportion_discount(apportionment& a, double discount, double* shared_left, double* vote_part_left) {
    if (a.run.no_vote_part) a.goods_share = a.vat_share;
    double part = 0;
    if (shared_left && vote_part_left) {
        const double left = *shared_left, vote_part = *vote_part_left;
        if (vote_part != 0 && left != 0) part = left * a.goods_share / vote_part;
        else if (left != 0) part = left;
        *shared_left -= part;
        *vote_part_left -= a.goods_share;
    }
    a.discount_total = part + discount;
    a.discount_base = a.has_goods ? a.goods_share : a.amount;
}

// The discount shared so far over the lines, and its rounded total.
struct discount_walk {
    double so_far = 0, rounded = 0;
};

// A goods line's VAT row (by its code's method) and its part of the
// discount, after the line's row.
void apportion_line_extras(apportionment& a, const share_row& row, discount_walk& d) {
    const double q = row.amount;
    auto entry = a.codes.find(row.vat_code);
    if (a.has_goods && entry != a.codes.end()) {
        vat_entry& e = entry->second;
        e.goods_so_far += q;
        const double rounded = e.goods == 0 ? 0 : a.R(e.goods_so_far / e.goods * e.vat);
        share_row v = row;
        v.account = e.method == 3 ? std::string(rtrim(vl_vat_control(row.vat_code.c_str()))) : row.account;
        v.kind = "V";
        v.row_type = e.method;
        v.amount = v.original = rounded - e.vat_so_far;
        v.outstanding = e.vat;
        e.vat_so_far = rounded;
        a.rows.push_back(v);
    }
    if (a.R(a.discount_total) != 0) {
        d.so_far += q;
        const double rounded = a.discount_base == 0 ? 0 : a.R(d.so_far / a.discount_base * a.discount_total);
        share_row dr = row;
        dr.vat_code.clear();
        dr.kind.clear();
        dr.row_type = -1;
        dr.amount = dr.original = -(rounded - d.rounded);
        dr.outstanding = a.discount_total;
        d.rounded = rounded;
        a.rows.push_back(dr);
    }
}

// The second pass: a row per line (VAT lines only where the invoice has
// no goods), each with its VAT and discount rows; the first row takes
// what the shares miss of the amount.
void apportion_rows(apportionment& a) {
    discount_walk d;
    for (size_t ri = 0; ri < a.records.size(); ++ri)
        for (int n = 0; n < VL_INVOICE_LINES; ++n) {
            const invoice_record& r = a.records[ri];
            const std::string code = line_text(r.row, VL_INV_CODE, 18, n);
            if (code.empty()) continue;
            const std::string kind = line_text(r.row, a.layout.kind, 2, n);
            if (a.has_goods && kind == "V") continue;
            const double outstanding_raw = vl_double(r.row.data(), VL_INV_AMOUNT + 8 * n) - posted_line(r, n);
            share_row row;
            row.account = vl_line_account(code);
            row.line_code = code;
            row.job = line_text(r.row, VL_INV_JOB, 12, n);
            row.expense = line_text(r.row, VL_INV_EXPENSE, 12, n);
            row.vat_code = line_text(r.row, a.layout.vat_code, 4, n);
            row.kind = kind;
            row.line = n;
            row.record = ri;
            row.amount = a.R(a.open) == 0 ? a.R(outstanding_raw) : a.share(outstanding_raw);
            row.original = row.amount;
            double outstanding = outstanding_raw;
            if ((outstanding < 0) != (row.amount < 0) && row.amount != 0) outstanding = -outstanding;
            row.outstanding = outstanding;
            if (a.R(row.amount) != a.R(outstanding)) a.uneven = true;
            a.rows.push_back(row);
            apportion_line_extras(a, row, d);
        }
    double rows_total = 0;
    for (const share_row& r : a.rows) rows_total += r.amount;
    const double difference = a.R(a.amount - a.R(a.discount_total) - rows_total);
    if (!a.rows.empty() && difference != 0) a.rows[0].amount += difference;
}

// A part payment that does not fall evenly on the lines is shared by the
// clerk; a run without one posts the shares as worked out.
void apportion_by_clerk(apportionment& a, bool partial, const std::string& invoice_key) {
    const std::string path =
        shares_table(a.rows, invoice_key, line_text(a.records[0].row, VL_INV_NARRATIVE, 34, 0));
    if (path.empty()) return;
    {
        const dbi_handle table(dbi_open(path.c_str(), 1, 0, 1));
        if (partial && a.uneven && user_present() && table.ok()) {
            vl_apportion(table.get());
            shares_read_back(table.get(), a.rows);
        }
    }
    dbi_discrete_scope work_writes;
    dbi_drop(path.c_str(), 0, 0);
}

// A vote table that could not be written: said in the run log, the run failed.
void apportion_fail(vl_posting_run& run, const char* table) {
    runlog_write(fmsg("vote_file_error", table));
    run.status = -1;
}

// What the payment leaves open decides: a part-paid invoice gets its vote
// extension (made where it had none), a cleared one its vote status.
void apportion_mark(apportionment& a, int invoices, int extensions, bool partial, bool has_extension) {
    if (partial) {
        if (has_extension || extensions < 0) return;
        for (invoice_record& r : a.records) {
            r.extension = plvlex_row{};
            std::memcpy(r.extension.invoice_key, r.row.data(), ROW_KEY);
            if (dbi_write(extensions, &r.extension, sizeof r.extension, 0) < 0)
                apportion_fail(a.run, a.layout.extension);
            r.has_extension = true;
        }
        return;
    }
    for (invoice_record& r : a.records) {
        char& status = r.row[a.layout.vote_status];
        const char to = status == 'Y' ? 'P' : status == 'H' ? 'F' : status;
        if (to == status) continue;
        char k[RECORD_KEY_MAX] = {};
        std::snprintf(k, sizeof k, "%.*s", ROW_KEY, r.row.data());
        std::vector<char> current(r.row.size(), '\0');
        if (dbi_read(invoices, DBI_EQUAL, k, 1, 1, current.data(), static_cast<int>(current.size())) < 0) {
            apportion_fail(a.run, a.layout.table);
            continue;
        }
        current[a.layout.vote_status] = to;
        if (dbi_rewrt(invoices, current.data(), static_cast<int>(current.size()), 0) < 0)
            apportion_fail(a.run, a.layout.table);
        dbi_unlock(invoices, 0);
    }
}

// The extension takes what this posting shares out: the total, each
// line's share, and the VAT shares onto the VAT lines in line order.
void apportion_extensions(apportionment& a, int extensions) {
    std::map<int, double> vat_by_method;
    for (const share_row& s : a.rows)
        if (s.row_type > 0) vat_by_method[s.row_type] += s.amount;
    for (invoice_record& r : a.records)
        if (r.has_extension) r.extension.posted_total += a.amount;
    for (const share_row& s : a.rows) {
        if (s.row_type != 0) continue;
        invoice_record& r = a.records[s.record];
        vl_put_double(r.extension.posted_lines, s.line * 8, posted_line(r, s.line) + s.amount);
    }
    for (auto& [method, left] : vat_by_method)
        for (invoice_record& r : a.records)
            for (int n = 0; n < VL_INVOICE_LINES && left != 0; ++n) {
                if (line_text(r.row, a.layout.kind, 2, n) != "V") continue;
                const std::string vat_code = line_text(r.row, a.layout.vat_code, 4, n);
                auto entry = a.codes.find(vat_code);
                if (entry == a.codes.end() || entry->second.method != method) continue;
                const double line_amount = vl_double(r.row.data(), VL_INV_AMOUNT + 8 * n);
                const double outstanding = line_amount - posted_line(r, n);
                if (outstanding < left) {
                    vl_put_double(r.extension.posted_lines, n * 8, line_amount);
                    left -= outstanding;
                } else {
                    vl_put_double(r.extension.posted_lines, n * 8, posted_line(r, n) + left);
                    left = 0;
                }
            }
    for (invoice_record& r : a.records) {
        if (!r.has_extension || extensions < 0) continue;
        char k[RECORD_KEY_MAX] = {};
        std::snprintf(k, sizeof k, "%.*s", ROW_KEY, r.row.data());
        plvlex_row stored{};
        if (dbi_read(extensions, DBI_EQUAL, k, 1, 1, &stored, sizeof stored) < 0 ||
            dbi_rewrt(extensions, &r.extension, sizeof r.extension, 0) < 0)
            apportion_fail(a.run, a.layout.extension);
        dbi_unlock(extensions, 0);
    }
}

}  // namespace

void vl_apportion_invoice(const char* invoice_no, double amount, double discount, const char* account_in,
                          const char* batch_in, const char* date_in, const char* type_in, int job_votes,
                          double* shared_left, double* vote_part_left, const char* effective_date) {
    vl_posting_run* current = vl_current_run();
    if (!current) return;
    vl_posting_run& run = *current;
    const std::string number = invoice_no ? invoice_no : "";
    const std::string account = account_in ? account_in : "";
    const std::string batch = batch_in ? batch_in : "";
    const std::string type = type_in ? type_in : "";
    (void)job_votes;  // the run's job-cost file is open exactly when they are on
    const vl_invoice_layout& layout = *run.invoice;

    const dbi_handle invoices(dbi_open((run.directory + layout.table).c_str(), 0, 0, 1));
    const dbi_handle extensions(dbi_open((run.directory + layout.extension).c_str(), 0, 0, 1));
    if (!invoices.ok()) return;
    std::vector<invoice_record> records =
        invoice_records(run, invoices.get(), extensions.get(), batch, account, number);
    if (records.empty()) return;

    apportionment a(run, records, amount);
    apportion_sums(a, type == "PP" || type == "SP");
    apportion_discount(a, discount, shared_left, vote_part_left);
    apportion_rows(a);

    const bool has_extension = records[0].has_extension;
    const bool partial = has_extension ? a.R(a.total - a.posted) > a.R(amount) : a.R(a.total) != a.R(amount);
    const std::string invoice_key(records[0].row.data(), VL_INVOICE_KEY);
    apportion_by_clerk(a, partial, invoice_key);
    apportion_mark(a, invoices.get(), extensions.get(), partial, has_extension);
    if (partial || has_extension) apportion_extensions(a, extensions.get());

    work_post(run, a.rows, batch.empty() ? invoice_key.substr(0, 6) : batch, date_in ? date_in : "", invoice_key,
              effective_date ? effective_date : "");
}
