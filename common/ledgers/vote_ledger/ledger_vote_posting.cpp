/*
 * Turns one batch of invoices, cash, cash-book documents or journals into a work file of nominal
 * posting lines and hands that file to nl_post_routine with "V". vl_post_ledger drives a run:
 * settings first, then the bank check, the work file with its header, the lines, the closing of
 * the file, the posting, and last the commit of the vote marks. The line builders share one
 * vl_posting_run, which carries the periods, the decimals, the open files and a status that turns
 * negative when a line can't be written. vl_post_returned_cash is a shorter path that writes two
 * balancing lines and posts them at once.
 */
#include "common/ledgers/vote_ledger/ledger_vote_posting.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/ledgers/job_costing/job_costing_posting.h"
#include "common/ledgers/journals/journal_record.h"
#include "common/ledgers/ledger_services/contra_accounts.h"
#include "common/ledgers/ledger_services/vote_settings.h"
#include "common/ledgers/nominal_posting/nominal_posting.h"
#include "common/ledgers/vote_ledger/ledger_vote_run.h"
#include "platform/base/dates.h"
#include "platform/base/files.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/base/process.h"
#include "platform/print/runlog.h"
#include "records/access/record_access.h"
#include "platform/print/spool.h"
#include "platform/screen/appctx.h"
#include "platform/screen/popups.h"
#include "records/catalogue/sequence_keys.h"
#include "records/catalogue/system_keys.h"
#include "records/services/record_services.h"
#include "records/services/using.h"
#include "records/tables/journal_io.h"
#include "records/tables/purchase_cash_io.h"
#include "records/tables/sales_cash_io.h"
#include "tables/ledger_services.h"
#include "tables/vat.h"

namespace {

// run_settings points run.invoice at one of these two by run.sales, so invoice reading goes
// through the layout and needs no ledger test of its own. Cash-book and journal runs carry the
// purchase layout too, but their line builders don't read it.
const vl_invoice_layout PL_INVOICES{"plinv.m", "plvlex.m", 1393, 1208, 1188, 1332};
const vl_invoice_layout SL_INVOICES{"slinv.m", "slvlex.m", 1376, 1165, 1145, 1357};

constexpr int PLITEM_LENGTH = 428;
constexpr int PLSUPP_LENGTH = 919;
constexpr int SLCUST_LENGTH = 1302;
// Supplier and customer control accounts: a placeholder that the vote
// posting's code check refuses, so that nothing reaches an account of a
// party without a contra row.
constexpr const char* NO_CONTROL_ACCOUNT = "#@%^&!*()~:/><?=";

// Points at a local of vl_post_ledger, so it is set only while that function runs and is cleared
// again on its way out.
vl_posting_run* current = nullptr;

// With a user present the message pops up; otherwise the same key and arguments go to the run log,
// so an unattended run leaves a trace.
template <class... A>
void tell(const char* key, const A&... args) {
    if (user_present()) fpopmsg(key, args...);
    else runlog_write(fmsg(key, args...));
}

// Gives exactly width characters, cut or filled with blanks, which matches what "%-6.6s" puts in a
// key: "AB" at width 6 becomes "AB" and four blanks. Comparisons with fixed-width row prefixes
// depend on this; an unpadded "AB" would compare its NUL with the row's blank and fail.
std::string padded(const std::string& s, size_t width) {
    std::string r = s.substr(0, std::min(s.size(), width));
    r.resize(width, ' ');
    return r;
}

// An empty value stays empty, so an unset directory does not become "/", the root.
std::string as_directory(std::string value) {
    if (!value.empty() && value.back() != '/') value += '/';
    return value;
}

// The blanks that %5ld puts before a short number are trimmed off, so that the file name has none:
// 42 with "vlp" and ".t" gives "vlp42.t".
std::string work_name(const char* prefix, const char* suffix) {
    char number[16];
    std::snprintf(number, sizeof number, "%5ld", uniqueno());
    std::string n = std::string(trim(number)).substr(0, 5);
    return std::string(prefix) + n + suffix;
}

// The contra codes of a supplier (bytes 652 and 224) or customer (1000 and
// 234) and from them the control account, mapped into the vote ledger.
std::string control_account(const vl_posting_run& run, const std::string& account,
                            const std::string& document_code = "") {
    // The placeholder stays in force when contra_row finds nothing, and is what the caller then
    // writes as the account.
    std::string code = NO_CONTROL_ACCOUNT;
    const dbi_handle parties(
        dbi_open((run.directory + (run.sales ? "slcust.m" : "plsupp.m")).c_str(), 0, 0, 0));
    // The two tables differ in row length and in the places of the contra codes, so the buffer and
    // the offsets below must follow run.sales together.
    std::vector<char> row(run.sales ? SLCUST_LENGTH : PLSUPP_LENGTH, '\0');
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%-8.8s", account.c_str());
    std::string first, second;
    if (parties.ok() && dbi_read(parties.get(), DBI_EQUAL, key, 1, 0, row.data(), static_cast<int>(row.size())) >= 0) {
        first = vl_text(row.data(), run.sales ? 1000 : 652, 3);
        second = vl_text(row.data(), run.sales ? 234 : 224, 3);
    }
    // A party not on file has no codes of its own: the ledger's default
    // contra row serves it.
    cecont_row contra{};
    if (contra_row(run.sales ? "R" : "P", first.c_str(), document_code.c_str(), second.c_str(), &contra, nullptr)) {
        // The precision in the format stops the read after 16 characters, so the field need not
        // end in a NUL.
        char c[17];
        std::snprintf(c, sizeof c, "%-16.16s", contra.control_account);
        code = c;
    }
    // A blank mapping means the code has no counterpart in the vote ledger; the code itself is
    // then used, still padded to 16 when it came from the contra row.
    const std::string mapped = rtrim(vl_gcmap_code(code.c_str())).data();
    return mapped.empty() ? code : std::string(rtrim(mapped));
}

// Writes the other side of what post_invoices apportions: 120.00 of invoices gives -120.00 here.
// An amount that rounds to zero at the run's decimals writes no line.
void control_line(vl_posting_run& run, double amount, const std::string& account, const std::string& reference,
                  const std::string& date) {
    const double value = pellround(-amount, run.decimals);
    if (value == 0) return;
    vl_line_write(run, control_account(run, account), reference, date,
                  run.sales ? "A/R Matched Invoice" : "A/P Matched Invoice", value, "", "", date);
}

// The purchase item of an invoice: the amount still to post (the item's
// double at 72 less the one at 56); false without an item.
bool item_amount(int items, const std::string& account, const std::string& invoice, double* amount,
                 std::string* date) {
    // The item key is the account in 8 characters followed by the invoice number in 10, both
    // blank-filled.
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%-8.8s%-10.10s", account.c_str(), invoice.c_str());
    std::vector<char> row(PLITEM_LENGTH, '\0');
    // A negative handle means plitem.m did not open; that counts as "no item", so the caller
    // passes over the invoice.
    if (items < 0 || dbi_read(items, DBI_EQUAL, key, 1, 0, row.data(), PLITEM_LENGTH) < 0) return false;
    *amount = vl_double(row.data(), 72) - vl_double(row.data(), 56);
    (void)date;
    return true;
}

// Purchase invoices, of the batch or of a list table of invoice keys.
void post_invoices(vl_posting_run& run, const std::string& batch, int list) {
    const dbi_handle invoices(dbi_open((run.directory + run.invoice->table).c_str(), 0, 0, 0));
    const dbi_handle items(dbi_open((run.directory + "plitem.m").c_str(), 0, 0, 0));
    if (!invoices.ok()) return;
    // Shared between the read loops below and one_invoice, which takes the invoice date and a
    // further field from it. A loop must therefore have read the invoice's row into it before
    // calling.
    std::vector<char> row(run.invoice->row_length, '\0');
    double batch_total = 0;
    std::string last_account, last_date;
    bool any = false;
    // The invoice key is the batch (6), the account (8) and the number (10), hence the cuts at 0,
    // 6 and 14. An invoice without a purchase item leaves the lambda early and adds nothing to the
    // total, the last account or the last date.
    auto one_invoice = [&](const std::string& invoice_key) {
        const std::string account = invoice_key.substr(6, 8);
        const std::string number = invoice_key.substr(14, 10);
        double amount = 0;
        std::string date;
        if (!item_amount(items.get(), account, number, &amount, &date)) return;
        const std::string invoice_date = vl_text(row.data(), 42, 8);
        last_account = account;
        last_date = invoice_date;
        any = true;
        // An invoice with nothing left to post has nothing to share out. The discount passed is 0,
        // and the two running shares start at zero for each invoice, unlike in post_cash, where
        // they run through the batch.
        if (amount != 0) {
            double shared = 0, vote_part = 0;
            vl_apportion_invoice(number.c_str(), amount, 0, account.c_str(), invoice_key.substr(0, 6).c_str(),
                                 invoice_date.c_str(), "PI", run.job_votes, &shared, &vote_part,
                                 vl_text(row.data(), 1261, 8).c_str());
        }
        // Invoices from a list may come from different batches and accounts, so each gets its own
        // control line with its own batch as reference. In batch mode the amounts are summed for a
        // single line at the end.
        if (list >= 0) control_line(run, amount, account, invoice_key.substr(0, 6), invoice_date);
        else batch_total += amount;
    };
    if (list >= 0) {
        char list_row[30];
        // Keys already handled. A list that names an invoice twice would otherwise post it twice;
        // the list need not be sorted, so the whole of done is searched.
        std::vector<std::string> done;
        for (int mode = DBI_FIRST; dbi_read(list, mode, nullptr, 1, 0, list_row, sizeof list_row) >= 0;
             mode = DBI_NEXT) {
            // A list key may end early in a NUL; padding it back to 24 makes duplicates compare
            // equal and gives one_invoice its fixed cuts.
            const std::string invoice_key = padded(std::string(list_row, strnlen(list_row, VL_INVOICE_KEY)), 24);
            bool seen = false;
            for (const std::string& d : done) seen = seen || d == invoice_key;
            if (seen) continue;
            done.push_back(invoice_key);
            char key[RECORD_KEY_MAX] = {};
            std::snprintf(key, sizeof key, "%s", invoice_key.c_str());
            // This read only places the index and its status is not looked at. The NEXT read then
            // fetches the row, and the comparison after it makes sure that the row really belongs
            // to the wanted invoice and not to the one that follows.
            dbi_read(invoices.get(), DBI_EQUAL, key, 1, 0, nullptr, 0);
            if (dbi_read(invoices.get(), DBI_NEXT, key, 1, 0, row.data(), run.invoice->row_length) < 0 ||
                std::strncmp(row.data(), invoice_key.c_str(), VL_INVOICE_KEY) != 0)
                continue;
            one_invoice(invoice_key);
        }
        return;
    }
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%-6.6s", batch.c_str());
    std::string previous;
    dbi_read(invoices.get(), DBI_EQUAL, key, 1, 0, nullptr, 0);
    // Walks the rows in key order from the batch's place and ends at the first row whose six
    // leading characters are another batch.
    while (dbi_read(invoices.get(), DBI_NEXT, key, 1, 0, row.data(), run.invoice->row_length) >= 0 &&
           std::strncmp(row.data(), padded(batch, 6).c_str(), 6) == 0) {
        const std::string invoice_key(row.data(), VL_INVOICE_KEY);
        // An invoice can have several rows, which lie next to each other in key order, so
        // comparing with the previous key is enough to take it once.
        if (invoice_key == previous) continue;
        previous = invoice_key;
        one_invoice(invoice_key);
    }
    // One line for the whole batch, on the account and date of the last invoice that had an item.
    // Without such an invoice there is no account to write to, so nothing is written.
    if (any) control_line(run, batch_total, last_account, padded(batch, 6), last_date);
}

// The net and VAT parts of a journal line amount at a VAT rate.
void vat_split(double gross, double rate, int decimals, double* net, double* vat) {
    *vat = rate + 100 == 0 ? 0 : pellround(rate * gross / (rate + 100), decimals);
    *net = pellround(gross - *vat, decimals);
}

// Writes slot i of a journal record as one posting line. Unlike vl_line_write it keeps the slot's
// own currency, rate and operator, and takes three separate amounts: home, currency and second.
// kind is "V" for a VAT part, "G" for a net part and empty for an undivided line.
void journal_line(vl_posting_run& run, const nljrn_record& j, int i, const std::string& account, double home,
                  double currency, double second, const std::string& kind) {
    // Value initialisation clears the fields that are not set below, so nothing undefined reaches
    // the work file.
    nl_posting_line line{};
    field_set(line.nlcode, sizeof line.nlcode, account);
    field_set(line.journal_no, sizeof line.journal_no, vl_text(j.key, 0, 10));
    field_set(line.journal_date, sizeof line.journal_date, vl_text(j.journal_date, 0, 8));
    field_set(line.journal_desc, sizeof line.journal_desc, vl_text(j.narrative[i], 0, 20));
    line.journal_value = home;
    field_set(line.origin, sizeof line.origin, "NJ");
    field_set(line.period_to, sizeof line.period_to, run.period);
    field_set(line.period_from, sizeof line.period_from, run.nl_period);
    line.journal_tran = currency;
    line.journal_rept = second;
    field_set(line.transaction_date, sizeof line.transaction_date, vl_text(j.journal_date, 0, 8));
    field_set(line.currency, sizeof line.currency, vl_text(j.currency[i], 0, 3));
    field_set(line.currency_type, sizeof line.currency_type, vl_text(j.currency_type[i], 0, 2));
    line.rate = j.rate[i];
    field_set(line.rate_indicator, sizeof line.rate_indicator, vl_text(j.line_flag[i], 0, 1));
    field_set(line.rate_operator, sizeof line.rate_operator, vl_text(j.rate_operator[i], 0, 1));
    field_set(line.vat_code, sizeof line.vat_code, vl_text(j.line_field[i], 0, 3));
    field_set(line.analysis[2], sizeof line.analysis[2], kind);
    line.form = NLPF_LONG;
    nl_posting_emu emu{};
    emu.txn_rate1 = j.rate[i];
    field_set(emu.txn_op1, sizeof emu.txn_op1, "*");
    // A failed write is only noted in the run; the remaining lines are still tried, and
    // vl_post_ledger looks at the status after closing the file.
    if (nlpf_put_posting(&run.work, line, &emu, nullptr) < 0) run.status = -1;
}

void post_journals(vl_posting_run& run, const std::string& batch) {
    const dbi_handle journals(dbi_open((run.directory + "nljrn.m").c_str(), 0, 0, 0));
    const dbi_handle vat_codes(dbi_open(buildpath("CEFILESDD", "cevat.m").c_str(), 0, 0, 0));
    if (!journals.ok()) return;
    const bool sql = Ansisql() != 0;
    // The record's slots are used differently by the two database kinds: 0 to 9 under SQL, 1 to 30
    // otherwise. The loop below is also held to NLJRN_SLOTS.
    const int first = sql ? 0 : 1;
    const int count = sql ? 10 : 30;
    nljrn_record j{};
    std::vector<char> x(NLJRN_X_SIZE, '\0');
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%-10.10s", batch.c_str());
    // The journal's own record first (its key is the batch), then its
    // continuation records.
    nljrn_readx(journals.get(), key, 0, &j, x.data());
    // have tells the first pass that a record is already in j. When the batch's own record was
    // read, that pass uses it and the loop step then clears have, so later passes read the next
    // record. When it was not, the first pass starts with the next record at once.
    bool have = errcode >= 0;
    for (;; have = false) {
        if (!have) nljrn_readx_next(journals.get(), key, 0, &j, x.data());
        if (!have && errcode < 0) break;
        // Continuation records begin with the same ten characters; the first record that doesn't
        // belongs to another journal and ends the work.
        if (std::strncmp(j.key, padded(batch, 10).c_str(), 10) != 0) break;
        for (int i = first; i < first + count && i < NLJRN_SLOTS; ++i) {
            const std::string code = vl_text(j.code[i], 0, 16);
            if (code.empty()) continue;
            const std::string mapped = rtrim(vl_gcmap_code(code.c_str())).data();
            const std::string account = mapped.empty() ? code : std::string(rtrim(mapped));
            const std::string vat = vl_text(j.line_field[i], 0, 3);
            // Without a VAT code the slot's three amounts go out whole, as one line. With one, the
            // slot yields two lines, tax and net.
            if (vat.empty()) {
                journal_line(run, j, i, account, j.base_amount[i], j.currency_amount[i], j.second_amount[i], "");
                continue;
            }
            cevat_row v{};
            char vkey[RECORD_KEY_MAX] = {};
            std::snprintf(vkey, sizeof vkey, "%s", vat.c_str());
            const bool known = vat_codes.ok() && dbi_read(vat_codes.get(), DBI_EQUAL, vkey, 1, 0, &v, sizeof v) >= 0;
            // A VAT code that can't be read counts as rate 0, which gives no tax and leaves the
            // whole amount in the net.
            const double rate = known ? v.rate : 0;
            const std::string vat_code_account = vl_text(v.nominal_account, 0, 16);
            const std::string vat_mapped = rtrim(vl_gcmap_code(vat_code_account.c_str())).data();
            const std::string vat_account = vat_mapped.empty() ? vat_code_account : std::string(rtrim(vat_mapped));
            double net[3], tax[3];
            const double gross[3] = {j.base_amount[i], j.currency_amount[i], j.second_amount[i]};
            // The slot amounts include VAT: 120.00 at rate 20 gives 20 * 120 / 120 = 20.00 tax and
            // 100.00 net. The net is taken by subtraction, so the two parts add up to the gross
            // again after rounding. The home, currency and second amounts are split separately,
            // each with its own rounding.
            for (int k = 0; k < 3; ++k) vat_split(gross[k], rate, run.decimals, &net[k], &tax[k]);
            journal_line(run, j, i, vat_account, tax[0], tax[1], tax[2], "V");
            journal_line(run, j, i, account, net[0], net[1], net[2], "G");
        }
    }
}


// ---------------------------------------------------------------- cash-book batches

constexpr int CB_ROW = 1107;
constexpr int CB_DOCUMENT_KEY = 26;  // batch (8), reference (10), account (8)
constexpr int CB_AMOUNT = 200;
// The arrays lie back to back with ten entries each: codes of 18 bytes from 208 end at 388,
// narratives of 22 at 608, VAT codes of 4 at 648, kinds of 2 at 668, where the amounts of 8 begin.
// Changing one width moves the places after it.
constexpr int CB_CODES = 208, CB_NARRATIVES = 388, CB_VAT_CODES = 608, CB_KINDS = 648, CB_LINE_AMOUNTS = 668;

// The bank of a cash-book batch (from the account of its first row) and
// whether the vote ledger knows it.
bool cb_bank_of_batch(const vl_posting_run& run, const std::string& batch, std::string* bank) {
    const dbi_handle rows(dbi_open((run.directory + "cbbatch.m").c_str(), 0, 0, 0));
    std::vector<char> row(CB_ROW, '\0');
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%-8.8s", batch.c_str());
    if (!rows.ok()) return false;
    // Only positions the index at the batch; the NEXT read brings the row.
    dbi_read(rows.get(), DBI_EQUAL, key, 1, 0, nullptr, 0);
    if (dbi_read(rows.get(), DBI_NEXT, key, 1, 0, row.data(), CB_ROW) < 0) return false;
    char code[3] = {};
    // The account follows the batch (8) and the reference (10), hence 18. The code buffer has room
    // for two characters and the closing NUL.
    if (!cb_bank_of_account(vl_text(row.data(), 18, 8).c_str(), code)) return false;
    *bank = code;
    // bank is already filled at this point, even when the answer is false because the vote ledger
    // doesn't know the code.
    return vl_bank_code(code) != nullptr;
}

// The lines of one cash-book document, by VAT code.
void cb_document_lines(vl_posting_run& run, const std::vector<std::vector<char>>& rows, const std::string& reference,
                       char kind_letter) {
    // Receipts are written with the sign turned, payments as they stand. post_cb_batch gives the
    // bank line the opposite sign, so a document's lines and its share of the bank line balance.
    const double sign = kind_letter == 'R' ? -1 : 1;
    // Sums per VAT code over the whole document. goods and vat are complete after the first pass;
    // the two so_far figures grow during the second pass, as the VAT is spread over the goods
    // lines.
    struct code_sums {
        int method = 2;
        double goods = 0, vat = 0, goods_so_far = 0, vat_so_far = 0;
    };
    std::map<std::string, code_sums> codes;
    bool has_goods = false;
    for (const std::vector<char>& row : rows)
        for (int n = 0; n < VL_INVOICE_LINES; ++n) {
            // A slot without a nominal code is unused. Both passes must skip the same slots, or
            // the shares would not fit the totals.
            if (vl_text(row.data(), CB_CODES + 18 * n, 18).empty()) continue;
            const std::string vat = vl_text(row.data(), CB_VAT_CODES + 4 * n, 4);
            const bool goods = vl_text(row.data(), CB_KINDS + 2 * n, 2) == "G";
            auto [entry, added] = codes.try_emplace(vat);
            // The method belongs to the VAT code and is looked up only when the code first turns
            // up in the document, through a different function for payments than for receipts.
            if (added) entry->second.method = kind_letter == 'P' ? vl_vat_method1(vat.c_str()) : vl_vat_method2(vat.c_str());
            (goods ? entry->second.goods : entry->second.vat) += vl_double(row.data(), CB_LINE_AMOUNTS + 8 * n);
            has_goods = has_goods || goods;
        }
    // The second pass can't be merged into the first, since a goods line's share needs the totals
    // of its VAT code from all rows of the document.
    for (const std::vector<char>& row : rows) {
        const std::string date = vl_text(row.data(), 192, 8);
        for (int n = 0; n < VL_INVOICE_LINES; ++n) {
            const std::string code = vl_text(row.data(), CB_CODES + 18 * n, 18);
            if (code.empty()) continue;
            const bool goods = vl_text(row.data(), CB_KINDS + 2 * n, 2) == "G";
            // When the document has goods lines, its VAT lines are not written themselves; their
            // amounts reach the ledger as shares of the goods lines below.
            if (has_goods && !goods) continue;
            const std::string vat = vl_text(row.data(), CB_VAT_CODES + 4 * n, 4);
            const std::string narrative = vl_text(row.data(), CB_NARRATIVES + 22 * n, 22);
            const double amount = vl_double(row.data(), CB_LINE_AMOUNTS + 8 * n);
            const std::string account = vl_line_account(code);
            code_sums& c = codes[vat];
            // Method 3 sends the VAT to the control account of the VAT code; with other methods it
            // goes to the account of the line itself.
            const std::string vat_account = c.method == 3 ? std::string(rtrim(vl_vat_control(vat.c_str()))) : account;
            // A document made up of VAT lines alone has nothing to spread over, so each line is
            // written directly, marked "V".
            if (!has_goods) {
                vl_line_write(run, vat_account, reference, date, narrative, pellround(amount * sign, run.decimals), vat,
                              "V", date);
                continue;
            }
            c.goods_so_far += amount;
            // Rounds the running total and not the single share, so that no penny is lost. With
            // goods 10, 10 and 10 and VAT of 5.00, the running figures are 1.67, 3.33 and 5.00 and
            // the shares 1.67, 1.66 and 1.67; three separately rounded shares would make 5.01. The
            // test for zero goods avoids a division by zero.
            const double rounded = c.goods == 0 ? 0 : pellround(c.goods_so_far / c.goods * c.vat, run.decimals);
            const double share = rounded - c.vat_so_far;
            c.vat_so_far = rounded;
            // Method 1 charges the VAT to the goods account within the same line: goods 100 with a
            // share of 20 gives one "G" line of 120. Other methods write goods and VAT as two
            // lines.
            if (c.method == 1) {
                vl_line_write(run, account, reference, date, narrative, pellround((amount + share) * sign, run.decimals),
                              vat, "G", date);
                continue;
            }
            vl_line_write(run, account, reference, date, narrative, pellround(amount * sign, run.decimals), vat, "G",
                          date);
            vl_line_write(run, vat_account, reference, date, narrative, pellround(share * sign, run.decimals), vat, "V",
                          date);
        }
    }
}

// Gathers the rows of a document until its key changes, lets cb_document_lines write them, and
// ends with one bank line for the batch.
void post_cb_batch(vl_posting_run& run, const std::string& batch, const std::string& bank, char kind_letter) {
    const dbi_handle rows(dbi_open((run.directory + "cbbatch.m").c_str(), 0, 0, 0));
    if (!rows.ok()) return;
    const std::string reference = "CB" + batch;
    std::vector<char> row(CB_ROW, '\0');
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%-8.8s", batch.c_str());
    const std::string prefix = padded(batch, 8);
    double total = 0;
    std::string document, date;
    std::vector<std::vector<char>> current_rows;
    dbi_read(rows.get(), DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (dbi_read(rows.get(), DBI_NEXT, key, 1, 0, row.data(), CB_ROW) >= 0 &&
           std::strncmp(row.data(), prefix.c_str(), 8) == 0) {
        const std::string this_document(row.data(), CB_DOCUMENT_KEY);
        // The document's amount and date are taken from its first row only; adding the amount from
        // further rows of the same document would count it more than once.
        if (this_document != document) {
            if (!current_rows.empty()) cb_document_lines(run, current_rows, reference, kind_letter);
            current_rows.clear();
            document = this_document;
            total += vl_double(row.data(), CB_AMOUNT);
            date = vl_text(row.data(), 192, 8);
        }
        // Rows are copied and kept because cb_document_lines needs the whole document before it
        // can share out the VAT.
        current_rows.push_back(row);
    }
    // The last document has no change of key after it, so it is written here. An empty batch has
    // no rows and skips this.
    if (!current_rows.empty()) cb_document_lines(run, current_rows, reference, kind_letter);
    double value = pellround(total, run.decimals);
    // The lines of a payment are positive, so its bank line is negative: lines of 100 and 20 stand
    // against -120 on the bank. For receipts both signs are the other way round.
    if (kind_letter == 'P') value = -value;
    if (value == 0) return;
    // The bank's nominal account depends on the direction of the money. If there is none, the line
    // is written with a blank account and not dropped.
    const char* bank_account = vl_sp_bank_code(bank.c_str(), kind_letter == 'P');
    vl_line_write(run, bank_account ? std::string(rtrim(bank_account)) : "", reference, date, "C/M Cash Batch", value,
                  "", "", date);
}

// ---------------------------------------------------------------- sales cash

// Places in the sales cash and refund rows (native layout).
constexpr int CASH_BANK = 40;
constexpr int CASH_DATE = 30;
constexpr int CASH_AMOUNT = 106;
constexpr int CASH_UNALLOCATED = 122;
constexpr int CASH_SHARED = 138;
constexpr int CASH_ALLOCATIONS = 30;
// The item slots are numbered from 0, but the loops use 1 to 30, so the first one read lies at 162
// + 12 = 174. The 31 slots of 12 bytes end at 534, exactly where the allocation amounts begin, and
// these follow the same numbering.
constexpr int cash_item_at(int p) { return 162 + 12 * p; }
constexpr int cash_alloc_at(int p) { return 534 + 8 * p; }
constexpr int cash_discount_at(int p) { return 1559 + 8 * p; }
constexpr int ALLOCATION_ROW = 26;  // the allocation file: the cash item's key (24) and two NULs

bool cash_refunds(const vl_posting_run& run) { return run.type == "SP"; }
bool purchase_cash(const vl_posting_run& run) { return !run.sales; }

// The cash table of the run: purchase payments and refunds received
// (plcash.m), sales refunds paid (slrefd.m) or sales receipts (slcash.m).
const char* cash_table(const vl_posting_run& run) {
    return purchase_cash(run) ? "plcash.m" : cash_refunds(run) ? "slrefd.m" : "slcash.m";
}
// Gives the size of the buffer that cash_read fills. The two must choose by the same test, or the
// reader could write past the end of the row.
size_t cash_row_length(const vl_posting_run& run) {
    return static_cast<size_t>(purchase_cash(run) ? PLCASH_NATIVE_LENGTH : SLCASH_NATIVE_LENGTH);
}
// Reads the cash row of key in its native layout; the status in errcode.
void cash_read(const vl_posting_run& run, int handle, char* key, char* row) {
    if (purchase_cash(run)) plcash_read(handle, key, 0, row);
    else slcash_read(handle, key, 0, row, nullptr, cash_refunds(run) ? 1 : 0);
}
// The discount taken on allocation p. Purchase cash rows carry no
// discounts of their allocations: nothing of a payment is shared as one.
double cash_discount(const vl_posting_run& run, const char* row, int p) {
    return purchase_cash(run) ? 0 : vl_double(row, cash_discount_at(p));
}

// The batch's first cash record and its bank code (3 characters).
bool cash_bank_of_batch(const vl_posting_run& run, const std::string& batch, std::string* bank) {
    const dbi_handle cash(dbi_open((run.directory + cash_table(run)).c_str(), 0, 0, 0));
    if (!cash.ok()) return false;
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%-6.6s", batch.c_str());
    dbi_read(cash.get(), DBI_EQUAL, key, 1, 0, nullptr, 0);
    // Reads the key alone, without a row, and checks that it is still one of this batch; an empty
    // batch would otherwise take its bank from the next one.
    if (dbi_read(cash.get(), DBI_NEXT, key, 1, 0, nullptr, 0) < 0 || std::strncmp(key, padded(batch, 6).c_str(), 6) != 0)
        return false;
    std::vector<char> row(cash_row_length(run), '\0');
    cash_read(run, cash.get(), key, row.data());
    if (errcode < 0) return false;
    *bank = vl_text(row.data(), CASH_BANK, 3);
    // bank is set before this test, so it holds the row's code even when the vote ledger has no
    // such bank.
    return vl_bank_code(bank->c_str()) != nullptr;
}

// Whether the account has the invoice, and its goods (kind "G") and other
// line totals.
bool invoice_line_totals(const vl_posting_run& run, int invoices, const std::string& account,
                         const std::string& number, double* goods, double* vat) {
    // Account (8) and number (10), compared with the row from byte 6, behind the batch.
    char wanted[24];
    std::snprintf(wanted, sizeof wanted, "%-8.8s%-10.10s", account.c_str(), number.c_str());
    const vl_invoice_layout& l = *run.invoice;
    std::vector<char> row(l.row_length, '\0');
    char key[RECORD_KEY_MAX] = {};
    bool found = false;
    *goods = *vat = 0;
    // Invoice rows are keyed by batch first, and the caller knows only account and number, so the
    // table is read from end to end and the rows that match are added up. post_cash does this for
    // an allocation in both of its passes, which makes it the costly step on a large invoice
    // table.
    for (int mode = DBI_FIRST; dbi_read(invoices, mode, key, 1, 0, row.data(), l.row_length) >= 0; mode = DBI_NEXT) {
        if (std::strncmp(row.data() + 6, wanted, 18) != 0) continue;
        // Set by the row and not by its amounts: an invoice whose lines add up to zero still
        // counts as found, and post_cash then apportions it instead of using the control account.
        found = true;
        for (int i = 0; i < VL_INVOICE_LINES; ++i) {
            const double amount = vl_double(row.data(), VL_INV_AMOUNT + 8 * i);
            if (vl_text(row.data(), l.kind + 2 * i, 2) == "G") *goods += amount;
            else *vat += amount;
        }
    }
    return found;
}

// Cash of a posted batch, sales receipts ("SR") and refunds paid ("SP") or
// purchase payments ("PP") and refunds received ("PR"): the cash
// items its allocation file lists are shared over the invoices they paid,
// allocations to no invoice go to the customer's control account, then the
// unallocated cash and the bank line.
void post_cash(vl_posting_run& run, const std::string& batch, const std::string& bank) {
    const std::string file = buildpath("WORKDD", (std::string(rtrim(batch)) + "V").c_str());
    const dbi_handle allocations(dbi_open(file.c_str(), 0, 0, 0));
    if (!allocations.ok()) {
        // The batch is still posted: its work file keeps its HEADER line.
        tell("file_not_found", file);
        return;
    }
    // The keys are held blank-filled to the full key width, the same form into which the keys from
    // the cash table are brought before the lookup. Without it, a key that ends early in a NUL
    // would not be found.
    std::set<std::string> listed;
    char entry[ALLOCATION_ROW];
    for (int mode = DBI_FIRST; dbi_read(allocations.get(), mode, nullptr, 1, 0, entry, sizeof entry) >= 0;
         mode = DBI_NEXT)
        listed.insert(padded(std::string(entry, strnlen(entry, VL_INVOICE_KEY)), VL_INVOICE_KEY));
    const bool refunds = cash_refunds(run);
    const dbi_handle cash(dbi_open((run.directory + cash_table(run)).c_str(), 0, 0, 0));
    const dbi_handle invoices(dbi_open((run.directory + run.invoice->table).c_str(), 0, 0, 0));
    if (!cash.ok() || !invoices.ok()) return;

    // The listed records of the batch, in key order.
    std::vector<std::vector<char>> rows;
    {
        char key[RECORD_KEY_MAX] = {};
        std::snprintf(key, sizeof key, "%-6.6s", batch.c_str());
        const std::string prefix = padded(batch, 6);
        dbi_read(cash.get(), DBI_EQUAL, key, 1, 0, nullptr, 0);
        std::vector<char> row(cash_row_length(run), '\0');
        while (dbi_read(cash.get(), DBI_NEXT, key, 1, 0, nullptr, 0) >= 0 && std::strncmp(key, prefix.c_str(), 6) == 0) {
            // Cash of the batch that the allocation file doesn't list takes no part in the
            // posting, neither in the lines nor in the bank total.
            if (!listed.count(padded(std::string(key, strnlen(key, VL_INVOICE_KEY)), VL_INVOICE_KEY))) continue;
            // cash_read takes a writable key, so it works on a copy and the key of the walk stays
            // as the last NEXT read left it.
            char k[RECORD_KEY_MAX] = {};
            std::memcpy(k, key, sizeof k);
            cash_read(run, cash.get(), k, row.data());
            if (errcode >= 0) rows.push_back(row);
        }
    }
    // The shares of the batch: the figure to share out and its vote part.
    double shared = 0, vote_part = 0, vat_part = 0;
    // The figure to share out is taken once, from the first record, and then reduced by the
    // discounts found in the loop below.
    if (!rows.empty()) shared = vl_double(rows.front().data(), CASH_SHARED);
    // A first pass only to collect totals. vl_apportion_invoice gets pointers to shared and
    // vote_part, so both must be complete for the batch before the second pass calls it for the
    // first time.
    for (const auto& row : rows) {
        const std::string account = vl_text(row.data(), 6, 8);
        for (int p = 1; p <= CASH_ALLOCATIONS; ++p) {
            const std::string number = vl_text(row.data(), cash_item_at(p), 12);
            if (number.empty()) continue;
            shared -= cash_discount(run, row.data(), p);
            double g = 0, v = 0;
            if (!invoice_line_totals(run, invoices.get(), account, number, &g, &v)) continue;
            const double m = vl_double(row.data(), cash_alloc_at(p));
            // An invoice larger than its allocation counts only in proportion: goods 100 and VAT
            // 20 with 60 allocated make a goods part of 100 / 120 * 60 = 50. An invoice covered in
            // full keeps its own totals.
            if (g + v > m && g + v != 0) {
                g = g / (g + v) * m;
                v = v + g == 0 ? 0 : v / (v + g) * m;
            }
            vote_part += g;
            vat_part += v;
        }
    }
    // When the goods parts add up to zero, the sum of the other parts takes their place as the
    // vote part. The flag on the run records that this happened.
    run.no_vote_part = vote_part == 0;
    if (run.no_vote_part) vote_part = vat_part;

    // Money received, "SR" and "PR", turns the sign of the lines written here; money paid, "SP"
    // and "PP", keeps it.
    const double sign = run.type == "SR" || run.type == "PR" ? -1 : 1;
    double cash_total = 0, unallocated = 0;
    std::string account, reference, date;
    for (const auto& row : rows) {
        const std::string a = vl_text(row.data(), 6, 8);
        const std::string r = vl_text(row.data(), 14, 10);
        // A cash item with many allocations can fill several records that share account and
        // reference. Its cash and unallocated amounts are added only when that pair changes, while
        // the allocations are taken from every record.
        if (a != account || r != reference) {
            cash_total += vl_double(row.data(), CASH_AMOUNT);
            unallocated += vl_double(row.data(), CASH_UNALLOCATED);
            account = a;
            reference = r;
            date = vl_text(row.data(), CASH_DATE, 8);
        }
        for (int p = 1; p <= CASH_ALLOCATIONS; ++p) {
            const std::string number = vl_text(row.data(), cash_item_at(p), 12);
            if (number.empty()) continue;
            const double amount = vl_double(row.data(), cash_alloc_at(p));
            const double discount = cash_discount(run, row.data(), p);
            double g = 0, v = 0;
            // An allocation to an invoice on file is apportioned over that invoice's lines;
            // vl_apportion_invoice gets the amount unsigned along with the run type. Other
            // allocations become a line on the party's control account, signed here.
            if (invoice_line_totals(run, invoices.get(), account, number, &g, &v)) {
                vl_apportion_invoice(number.c_str(), amount, discount, account.c_str(), batch.c_str(), date.c_str(),
                                     run.type.c_str(), run.job_votes, &shared, &vote_part, "");
            } else {
                const double value = pellround(sign * amount, run.decimals);
                if (value != 0)
                    vl_line_write(run, control_account(run, account), padded(batch, 6), date, reference, value, "", "",
                                  date);
            }
        }
    }
    // The unallocated cash of the batch makes one line, on the account and date of the last cash
    // item read. With no listed cash the figures stay zero and neither this line nor the bank line
    // is written.
    const double open = pellround(sign * unallocated, run.decimals);
    if (open != 0)
        vl_line_write(run, control_account(run, account), padded(batch, 6), date,
                      run.sales ? "A/R Unallcated Cash" : "A/P Unallocated Cash", open, "", "", date);
    // Carries the opposite sign to the lines above: receipts of 200 put -200 on the other accounts
    // and +200 on the bank.
    const double bank_amount = pellround(-sign * cash_total, run.decimals);
    if (bank_amount != 0) {
        // Purchase runs pass 1 whether they pay or receive; among sales runs only refunds do.
        const char* bank_account = vl_sp_bank_code(bank.c_str(), refunds || !run.sales ? 1 : 0);
        vl_line_write(run, bank_account ? std::string(rtrim(bank_account)) : "", padded(batch, 6), date,
                      run.sales ? "A/R Cash Batch" : "A/P Cash Batch", bank_amount, "", "", date);
    }
}

// The work file and its HEADER line; for a journal batch also its period
// and year flag.
bool open_work_file(vl_posting_run& run, const std::string& batch, const std::string& workdd) {
    const std::string path = workdd + work_name("vlp", ".t");
    if (nlpf_create(&run.work, path.c_str()) < 0) return false;
    // Must be set before a line is written, since the line writers put it in period_from.
    run.nl_period = padded(syskey_value("NLPERIOD"), 2);
    std::string flag2;
    const char ledger = run.type[0];
    if (ledger == 'N') {
        const dbi_handle journals(dbi_open((run.directory + "nljrn.m").c_str(), 0, 0, 0));
        nljrn_record j{};
        char key[RECORD_KEY_MAX] = {};
        std::snprintf(key, sizeof key, "%-10.10s", batch.c_str());
        if (journals.ok()) {
            // A journal brings its own period, so its record is read before the header is written.
            // If it can't be read, the period given by the caller stays and the year flag is
            // blank.
            nljrn_aread(journals.get(), key, 0, &j);
            if (errcode >= 0) {
                const std::string p = vl_text(j.posting_period, 0, 4);
                if (!p.empty()) run.period = p.substr(0, 2);
                flag2 = std::string(1, j.year_indicator[0] ? j.year_indicator[0] : ' ');
                // These two year indicators override the period just taken from the journal: "A"
                // forces "19" and "O" forces "00".
                if (j.year_indicator[0] == 'A') run.period = "19";
                if (j.year_indicator[0] == 'O') run.period = "00";
            }
        }
    } else {
        // Both periods are two characters wide, so comparing them as text follows their number:
        // "03" is below "05" and gives "N". This relies on leading zeros, as "3 " would sort above
        // "10".
        flag2 = run.period < run.nl_period ? "N" : " ";
    }
    const char* description = ledger == 'P' ? "A/P Period %s" : ledger == 'S' ? "A/R Period %s"
                              : ledger == 'C' ? "C/M Period %s" : "N/L Period %s";
    char text[64];
    std::snprintf(text, sizeof text, description, run.period.c_str());
    gettime();
    nl_posting_header header{};
    field_set(header.batch_date, sizeof header.batch_date, sysdate);
    // The texts fit the 14 characters with a two-digit period: "A/P Period 05" has 13.
    field_set(header.description, sizeof header.description, std::string(text).substr(0, 14));
    field_set(header.consolidate, sizeof header.consolidate, "N");
    field_set(header.year_indicator, sizeof header.year_indicator, flag2);
    field_set(header.journal_on_failure, sizeof header.journal_on_failure, "Y");
    field_set(header.future_periods, sizeof header.future_periods, " ");
    const char* group = ledger == 'P' ? "pl" : ledger == 'S' ? "sl" : ledger == 'C' ? "cb" : "nl";
    field_set(header.batch_reference, sizeof header.batch_reference, nl_group_next(group));
    if (nlpf_put_header(&run.work, header) < 0) return false;
    // Only purchase and sales runs feed job costing. The file stays open in the run while the
    // lines are made, and vl_post_ledger closes it. The remainder keeps the name to five digits:
    // 1234567 gives "vjp34567.t".
    if (run.job_votes && (ledger == 'P' || ledger == 'S')) {
        char name[16];
        std::snprintf(name, sizeof name, "vjp%05d.t", static_cast<int>(uniqueno() % 100000));
        run.job_path = workdd + name;
        run.job_file = file_open(run.job_path, "w");
        if (!run.job_file) return false;
    }
    return true;
}

// A handle that isn't open and a key that isn't there both give an empty string, so the callers
// need no test of their own.
std::string key_text(int keys, const char* name) {
    char value[64] = {};
    if (keys < 0 || t_rdsys(keys, name, value, 0, 1) < 0) return "";
    return std::string(rtrim(value));
}

}  // namespace

// Lets code called during a posting reach the run without having it passed. The answer is null
// when vl_post_ledger isn't running, and vl_post_returned_cash doesn't set it, so callers must
// allow for null.
vl_posting_run* vl_current_run() { return current; }

// Trailing blanks are cut, so a blank field compares as empty; many tests here rely on that. The
// caller must keep offset plus width inside the row.
std::string vl_text(const char* row, int offset, int width) {
    return std::string(rtrim(field_text(row + offset, static_cast<size_t>(width))));
}

// The bytes are copied because doubles in these rows need not be aligned, as at 106 in a cash row.
// A value that is infinite or not a number reads as 0, so that one bad field doesn't spoil a whole
// total.
double vl_double(const char* row, int offset) {
    double v = 0;
    std::memcpy(&v, row + offset, sizeof v);
    return std::isfinite(v) ? v : 0;
}

// The counterpart of vl_double. It stores the value as given, without the test for finite numbers,
// and the row must have eight bytes from offset.
void vl_put_double(char* row, int offset, double value) { std::memcpy(row + offset, &value, sizeof value); }

// A code that nlcode.m already knows is kept, and only others are mapped. control_account differs
// in that it maps without asking the table first.
std::string vl_line_account(const std::string& code) {
    const dbi_handle codes(dbi_open(buildpath("NLFILESDD", "nlcode.m").c_str(), 0, 0, 0));
    char key[RECORD_KEY_MAX] = {};
    // The key is the code in ten characters, three blanks and "1", so "4000" is looked up as 14
    // characters in all.
    std::snprintf(key, sizeof key, "%-10.10s   1", code.c_str());
    if (codes.ok() && dbi_read(codes.get(), DBI_EQUAL, key, 1, 0, nullptr, 0) >= 0) return code;
    const std::string mapped = rtrim(vl_gcmap_code(code.c_str())).data();
    return mapped.empty() ? code : std::string(rtrim(mapped));
}

// Writes one line in the home currency: the same amount as value and transaction amount, at rate
// 1. It neither rounds nor drops zero amounts, so callers do both where they need it.
void vl_line_write(vl_posting_run& run, const std::string& account, const std::string& reference,
                   const std::string& date, const std::string& narrative, double amount,
                   const std::string& vat_code, const std::string& kind, const std::string& effective_date) {
    nl_posting_line line{};
    field_set(line.nlcode, sizeof line.nlcode, account);
    field_set(line.journal_no, sizeof line.journal_no, reference);
    field_set(line.journal_date, sizeof line.journal_date, date);
    // Cuts the text to 20 characters, which "A/P Unallocated Cash" fills exactly.
    field_set(line.journal_desc, sizeof line.journal_desc, narrative.substr(0, std::min<size_t>(narrative.size(), 20)));
    line.journal_value = amount;
    field_set(line.direct, sizeof line.direct, "N");
    field_set(line.origin, sizeof line.origin, run.source);
    field_set(line.period_to, sizeof line.period_to, run.period);
    field_set(line.period_from, sizeof line.period_from, run.nl_period);
    line.journal_tran = amount;
    line.journal_rept = 0;
    gettime();
    // The caller's effective date is used only when the project switch is on and a date was given;
    // otherwise the line carries the system date.
    field_set(line.transaction_date, sizeof line.transaction_date,
              using_project("DA0789", 0) != 0 && !effective_date.empty() ? effective_date : std::string(sysdate));
    field_set(line.currency_type, sizeof line.currency_type, run.currency_type);
    line.rate = 1;
    field_set(line.rate_indicator, sizeof line.rate_indicator, "O");
    field_set(line.rate_operator, sizeof line.rate_operator, "*");
    field_set(line.vat_code, sizeof line.vat_code, vat_code);
    field_set(line.analysis[2], sizeof line.analysis[2], kind);
    line.form = NLPF_LONG;
    nl_posting_emu emu{};
    emu.txn_rate1 = 1;
    field_set(emu.txn_op1, sizeof emu.txn_op1, "*");
    // The status is not reset by later lines that succeed, so a single failure is still seen when
    // the run ends.
    if (nlpf_put_posting(&run.work, line, &emu, nullptr) < 0) run.status = -1;
}

namespace {

// The settings of a run of the ledger of type's first letter.
void run_settings(vl_posting_run& run, const std::string& type, const char* period_in) {
    // An empty type, or a letter other than P, S and C, falls through to the journal settings.
    const char ledger = type.empty() ? ' ' : type[0];
    run.type = type;
    run.sales = ledger == 'S';
    // A null period becomes two blanks, which keeps the width that open_work_file compares.
    run.period = padded(period_in ? period_in : "", 2);
    const char* dir_key = ledger == 'P' ? "PLFILESDD" : ledger == 'S' ? "SLFILESDD" : ledger == 'C' ? "CBFILESDD"
                                                                                                  : "NLFILESDD";
    run.directory = as_directory(buildpath(dir_key, ""));
    run.source = ledger == 'P' ? "PC" : ledger == 'S' ? "SC" : ledger == 'C' ? "CB" : "NJ";
    const std::string decimals = syskey_value("LOCALDEC");
    // Without a setting, two decimals apply. The value drives the rounding of the amounts, so it
    // must be set before a line builder runs.
    run.decimals = decimals.empty() ? 2 : std::atoi(decimals.c_str());
    // The cash book falls back to "1" only when its key doesn't exist; a key that exists but is
    // blank stays blank. Journal runs use the purchase setting.
    run.currency_type = ledger == 'C' ? (syskey_exists("CBCURRTYPE") ? syskey_value("CBCURRTYPE") : "1")
                        : syskey_value(ledger == 'S' ? "SLCURRTYPE" : "PLCURRTYPE");
    run.invoice = run.sales ? &SL_INVOICES : &PL_INVOICES;
}

}  // namespace

// Returns the vote ledger's code for the bank, or null if it has none. The code also comes back
// when the work file fails, so a non-null answer does not say that anything was posted. The
// pointer refers to a static string and holds only until the next call.
const char* vl_post_returned_cash(const char* bank, const char* date, char* reference, const char* type,
                                  double amount, const char* account, const char* codes, const char* period,
                                  const char* effective_date) {
    static std::string answer;
    const char* vote_bank = vl_bank_code(bank);
    if (!vote_bank) return nullptr;
    answer = vote_bank;
    // Nothing to post, but the caller still gets the bank's code.
    if (amount == 0) return answer.c_str();
    const app_context_scope app("vl", "vl_posting", 0);
    const std::string t = type ? type : "";
    vl_posting_run run;
    // Only a type that begins with S makes this a sales run; an empty or missing type counts as
    // purchase.
    run_settings(run, t.empty() || t[0] != 'S' ? "PP" : "SR", period);
    const std::string workdd = as_directory(buildpath("WORKDD", ""));
    if (!open_work_file(run, "", workdd)) {
        tell("vote_file_error", run.work.path);
        nlpf_finish(&run.work);
        return answer.c_str();
    }
    const std::string ref = reference ? std::string(rtrim(reference)) : "";
    const std::string d = date ? date : "";
    const std::string eff = effective_date ? effective_date : "";
    // Rounded once and used with both signs, so the control line and the bank line cancel exactly.
    const double value = pellround(amount, run.decimals);
    vl_line_write(run, control_account(run, account ? account : "", codes ? codes : ""), ref, d,
                  run.sales ? "A/R Returned Cash" : "A/P Returned Cash", value, "", "", eff);
    // The flag is the reverse of what post_cash passes for the same run types: here sales gives 1
    // and purchase 0.
    const char* bank_account = vl_sp_bank_code(bank, run.sales ? 1 : 0);
    vl_line_write(run, bank_account ? std::string(rtrim(bank_account)) : "", ref, d,
                  run.sales ? "A/R Returned Cash" : "A/P Returned Cash", -value, "", "", eff);
    if (nlpf_finish(&run.work) < 0 || run.status < 0) {
        tell("vote_file_error", run.work.path);
        return answer.c_str();
    }
    runlog_write(fmsg("post_to_vl"));
    nl_post_routine(run.work.path.c_str(), "", "V");
    return answer.c_str();
}

// Returns what nl_post_routine gives, or -1 when the run stops earlier, job posting fails or the
// commit fails. A negative answer can also mean that the batch was kept as a held journal.
int vl_post_ledger(const char* type_in, const char* batch_in, const char* period_in) {
    std::string type = type_in ? type_in : "";
    const std::string argument = batch_in ? std::string(rtrim(batch_in)) : "";
    const app_context_scope app("vl", "vl_posting", 0);
    // "PX" posts purchase invoices named in a table, and the argument is then that table's path
    // and not a batch. From here on the run is an ordinary "PI", and only the list tells the two
    // apart.
    const bool from_list = type == "PX";
    if (from_list) type = "PI";
    const char ledger = type.empty() ? ' ' : type[0];
    const char kind = type.size() > 1 ? type[1] : ' ';
    // The batch reference names work files and selects rows: a plain name
    // only.
    if (!from_list && !argument.empty() && !spool_plain_name(argument, 10)) {
        tell("file_not_found", argument);
        return -1;
    }
    // Purchase and journal types pass on their first letter alone, while cash-book and sales types
    // also need P or R as the second.
    if (!(ledger == 'P' || ledger == 'N' || (ledger == 'C' && (kind == 'P' || kind == 'R')) ||
          (ledger == 'S' && (kind == 'P' || kind == 'R')))) {
        tell("vote_type_not_posted", type);
        return -1;
    }
    vl_posting_run run;
    run_settings(run, type, period_in);
    // The job defaults are read only when votes go to job costing. Keys that are missing leave
    // empty strings.
    run.job_votes = std::string(syskey_value("JCVOTE")) == "YES";
    if (run.job_votes) {
        const dbi_handle vote_keys(vl_sysdir_open(0));
        run.default_job = key_text(vote_keys.get(), "JCVDEFJOB");
        run.default_expense = key_text(vote_keys.get(), "JCVDEFEXP");
        run.default_revenue = key_text(vote_keys.get(), "JCVDEFREV");
        run.jc_directory = as_directory(key_text(vote_keys.get(), "JCFILESDD"));
    }
    const std::string workdd = as_directory(buildpath("WORKDD", ""));

    // Declared out here so that the table stays open until the lines are made. -1 stands for "no
    // list", and post_invoices tells its two modes apart by that.
    dbi_handle list(-1);
    if (from_list) {
        list.reset(dbi_open(argument.c_str(), 2, 0, 0));
        if (!list.ok()) {
            tell("file_not_found", argument);
            return -1;
        }
    }
    current = &run;
    // Clears the pointer on each way out below. It is declared after run and so is destroyed
    // before it, which keeps current from pointing at a run that is gone.
    struct run_end {
        ~run_end() { current = nullptr; }
    } end;
    const std::string batch = from_list ? "" : argument;
    std::string bank;
    // The bank is checked before a work file is made, so a batch on a bank that the vote ledger
    // doesn't know leaves nothing behind. Journals and purchase invoices have no bank.
    if (ledger == 'C' && !cb_bank_of_batch(run, batch, &bank)) {
        tell("bank_not_found");
        return -1;
    }
    if ((ledger == 'S' || (ledger == 'P' && kind != 'I')) && !cash_bank_of_batch(run, batch, &bank)) {
        tell("bank_not_found");
        return -1;
    }
    if (!open_work_file(run, batch, workdd)) {
        if (run.job_file) std::fclose(run.job_file);
        tell("vote_file_error", run.work.path);
        nlpf_finish(&run.work);
        return -1;
    }
    // The vote marks of the invoices (extensions, statuses) are written with
    // the posting, so that a batch that is not posted is not marked.
    dbi_transaction marks;
    // The bank was looked up above for just the two cash branches. Purchase types other than
    // invoices share post_cash with sales.
    if (ledger == 'N') post_journals(run, batch);
    else if (ledger == 'C') post_cb_batch(run, batch, bank, kind);
    else if (ledger == 'S' || kind != 'I') post_cash(run, batch, bank);
    else post_invoices(run, batch, list.get());

    // Both files must be finished and closed before the posting routines are given their paths, or
    // buffered lines could be missing from what they read.
    const int written = nlpf_finish(&run.work);
    if (run.job_file) std::fclose(run.job_file);
    if (written < 0 || run.status < 0) {
        marks.abort();
        tell("vote_file_error", run.work.path);
        return -1;
    }
    runlog_write(fmsg("post_to_vl"));
    int posted = nl_post_routine(run.work.path.c_str(), "", "V");
    // A refused batch that became a held journal is handled: the invoices'
    // vote marks stand with it. Otherwise they go with the refusal.
    const bool held = posted < 0 && nl_post_last_journal()[0] != '\0';
    // Jobs are posted only after the nominal posting has fully succeeded, so a refused or held
    // batch doesn't reach them. If the job posting fails, posted turns negative while held is
    // still false, and the marks are dropped below.
    if (posted == 0 && run.job_votes && !run.job_path.empty()) {
        runlog_write(fmsg("post_to_job_vote"));
        if (jc_post(run.job_path.c_str(), run.sales ? "VS" : "VP") < 0) posted = -1;
    }
    if (posted < 0 && !held) {
        marks.abort();
        return -1;
    }
    // Reached by a posted batch and by a held one. The held batch keeps its marks, but the caller
    // still gets the negative answer.
    if (marks.commit() < 0) return -1;
    return posted;
}
