// Project postings of the sales invoice posting: the project codes of the
// invoice rows (prsi.m), the project check that remaps the nominal codes
// of an invoice's lines before it is posted, and the project lines of the
// run's project work file.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "common/postings/sales_invoice_posting/invoice_projects.h"
#include "common/postings/sales_invoice_posting/invoice_rows.h"
#include "common/postings/sales_invoice_posting/sales_invoice_posting.h"
#include "common/projects/project_ledger/project_ledger.h"
#include "common/projects/project_posting/project_posting.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "tables/common_sales_invoice_posting.h"
#include "tables/sales_invoices.h"

namespace {

// Opened in slot 1 by slinv_read_with_project, which looks up the project row that goes with an
// invoice row.
constexpr int kProjectFile = 367;  // prsi.m
constexpr int kCodeWidth = 21;     // a project or cost code with its NUL

// The remapping of the run: the invoice remapped last, the invoices whose
// check failed and whether any did.
struct remap_state {
    std::string last;
    std::set<std::string> rejected;
    // Goes false at the first failed check or rewrite and stays so until mode 1 starts a new run.
    bool result = true;
};
// The one state that sl_project_remap and sl_project_remap_rejected share; it outlives the calls,
// so a run has to begin with mode 1 to drop what the run before left.
remap_state& remap() {
    static remap_state s;
    return s;
}

// The codes lie side by side in entries of 21 bytes, so slot 2 starts at byte 42. Only 20 bytes
// are read as text, which keeps a code that fills its entry from running into the next one.
std::string code_at(const char* block, int slot) {
    return std::string(rtrim(field_text(block + slot * kCodeWidth, kCodeWidth - 1)));
}

}  // namespace

// Returns 1 when the invoice row was read, otherwise 0 with the reason in errcode. The lock
// applies to the invoice row only; the project row is read without one.
int slinv_read_with_project(int handle, slinv_row* row, prsi_row* project_row, int with_project, int lock,
                            const char* key) {
    char k[40];
    std::snprintf(k, sizeof k, "%.28s", key ? key : "");
    const int st = ARead(handle, DBI_EQUAL, k, 1, lock ? 1 : 0, row, sizeof *row);
    if (st < 0) {
        errcode = st;
        return 0;
    }
    // The project row is optional: when its file cannot be opened or has no row for the key, it is
    // left zeroed, its codes read as empty and the call still succeeds.
    if (with_project && project_row) {
        *project_row = prsi_row{};
        const int h = FileOpen(kProjectFile, 1);
        char pk[40];
        std::snprintf(pk, sizeof pk, "%.28s", row->invoice_key);
        if (h < 0 || ARead(h, DBI_EQUAL, pk, 1, 0, project_row, sizeof *project_row) < 0) *project_row = prsi_row{};
        // Puts the invoice read's status back, so that a missing project row does not pass for the
        // result of the call.
        errcode = st;
    }
    return 1;
}

std::string sl_project_code(const prsi_row& project_row, int slot) { return code_at(project_row.project_code, slot); }
std::string sl_project_cost(const prsi_row& project_row, int slot) { return code_at(project_row.project_cost, slot); }

// Mode 1 starts a run, mode 2 checks the invoice that row belongs to, mode 3 ends the run. The
// result covers the whole run so far, so a 0 in mode 2 can stem from an earlier invoice;
// sl_project_remap_rejected answers for a single one.
int sl_project_remap(int mode, int handle, const slinv_row* row) {
    remap_state& s = remap();
    if (mode == 1) {
        s = remap_state{};
        return 1;
    }
    // Empties the set of rejected invoices, so sl_project_remap_rejected has to be asked before
    // this call.
    if (mode == 3) {
        const int result = s.result ? 1 : 0;
        s.rejected.clear();
        s.last.clear();
        return result;
    }
    if (mode != 2 || !row) return s.result ? 1 : 0;
    const std::string invoice = slinv_invoice_key(*row);
    // The first row of an invoice has all its rows checked, so its further rows return here. Only
    // the latest invoice is remembered: the rows of one invoice must come together, or it is
    // checked again.
    if (invoice == s.last) return s.result ? 1 : 0;
    s.last = invoice;
    for (int n = 1; n < 1000; ++n) {
        char key[40];
        // The 24-character invoice key, a slash and three digits make the 28-character row key,
        // ending in "/001" for the first row. Rows are read by counting up, so the numbering must
        // have no gaps.
        std::snprintf(key, sizeof key, "%s/%03d", invoice.c_str(), n);
        slinv_row r{};
        prsi_row p{};
        row_lock_policy policy;
        const int st = wait_for_row_lock(
            [&] { return slinv_read_with_project(handle, &r, &p, 1, 1, key) ? 0 : errcode; }, policy);
        if (st < 0) break;  // past the invoice's last row, or held beyond the wait
        // Year 2024 and period 03 give "2403".
        const std::string period = last_two(field_text(r.posting_year)) +
                                   std::string(rtrim(field_text(r.posting_period)));
        bool changed = false;
        for (int slot = 0; slot < SL_INVOICE_SLOTS; ++slot) {
            const std::string project = code_at(p.project_code, slot);
            const std::string cost = code_at(p.project_cost, slot);
            if (project.empty() && cost.empty()) continue;
            char nominal[17] = {};
            const int result = pr_post_check(project.c_str(), cost.c_str(), nominal, 1, 0, period.c_str(),
                                             std::string(field_text(r.invoice_date)).c_str());
            // A failed slot keeps its nominal code and marks the invoice, and the loop goes on, so
            // the remaining slots and rows are still checked.
            if (result < 1) {
                s.rejected.insert(invoice);
                s.result = false;
                continue;
            }
            // Each nominal code has 18 bytes in the row, so slot 3 is written at byte 54 of the
            // block.
            std::snprintf(r.nominal_code + slot * 18, 18, "%s", nominal);
            changed = true;
        }
        if (changed && ARewrite(handle, &r, static_cast<int>(sizeof r), 0) < 0) {
            s.rejected.insert(invoice);
            s.result = false;
        }
        // Releases the row's lock before the next row is read, also when nothing was changed.
        dbi_unlock(handle, 0);
    }
    return s.result ? 1 : 0;
}

int sl_project_remap_rejected(const char* invoice_key) {
    // Cut to 24 characters, so a full row key with its "/001" finds the invoice too. The key must
    // be padded with blanks, as slinv_invoice_key builds it.
    return remap().rejected.count(std::string(invoice_key ? invoice_key : "").substr(0, 24)) ? 1 : 0;
}

int sl_project_line_write(const slinv_row& row, const prsi_row& project_row, int slot, const char* year_period,
                          const char* group, const char* reference, const char* narrative, double amount,
                          std::FILE* file) {
    const std::string project = code_at(project_row.project_code, slot);
    const std::string cost = code_at(project_row.project_cost, slot);
    // A line with just one of the two codes is still written.
    if (project.empty() && cost.empty()) return 0;
    const slinv_slot s = slinv_slot_get(row, slot);
    const std::string key = slinv_invoice_key(row);
    pr_posting_line line{};
    field_set(line.project, project);
    field_set(line.expense, cost);
    field_set(line.period, year_period ? year_period : "");
    field_set(line.source_type, group ? group : "");
    field_set(line.nominal, s.nominal);
    field_set(line.reference, reference ? reference : "");
    field_set(line.reference2, rtrim(field_text(row.order_no)));
    field_set(line.reference3, key.substr(6, 8));  // the customer
    field_set(line.ref_name, narrative ? narrative : "");
    field_set(line.description, s.narrative);
    field_set(line.ledger, "SL");
    for (int i = 0; i < 3; ++i) field_set(line.analysis[i], slinv_tran_code(row, i));
    field_set(line.trans_date, field_text(row.invoice_date));
    line.amount = amount;
    return pr_write_line(file, line) < 0 ? -1 : 1;
}
