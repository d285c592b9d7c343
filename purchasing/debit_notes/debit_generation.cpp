// Debit note generation: the selection screen of batch, receipt and
// dates, and the debit lines of the returned and negative lines of one
// goods receipt; then the editor, the confirmation, and either the
// posting with its print or the erasure of the batch.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/batches/run_logs.h"
#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/vat/vat.h"
#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/purchasing/purchase_enquiry/purchase_enquiry.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "purchasing/debit_notes/debit_notes.h"
#include "purchasing/goods_receipt/goods_receipt.h"
#include "records/access/record_access.h"
#include "records/catalogue/calendar.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/effective_dates.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/using.h"
#include "tables/common_browses.h"
#include "tables/purchase_orders.h"
#include "tables/stock.h"

namespace {

constexpr int PODET_FILE = 47;
constexpr int POHEAD_FILE = 48;
const char* const FORM = "main";

std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// Compares only after trailing blanks are cut, so a blank-padded YES counts as yes, while a
// missing or blank value, or any other spelling, counts as no.
bool yes(const char* key) { return std::string(rtrim(syskey_get(key, "00"))) == "YES"; }

void log_line(const std::string& text) { printlog(text); }

// The quantity of a line in the decimals of the order line's unit.
std::string qty_text(const podet_row& line, double qty) {
    // The system-wide decimals apply unless the order line's unit holds a digit of its own. With a
    // unit digit of 2, a quantity of 12.5 prints as 12.50; with a blank unit field, qty_dp
    // decides. The padding to ten places is trimmed off again.
    int dp = podeb_config().qty_dp;
    if (line.trans_unit_dp[0] >= '0' && line.trans_unit_dp[0] <= '9') dp = line.trans_unit_dp[0] - '0';
    char text[40];
    std::snprintf(text, sizeof text, "%-10.*f", dp, qty);
    return std::string(rtrim(text));
}

// Looks the receipt line up by its twelve-character key alone, with no batch in the key, so a
// debit line in any batch is enough to keep the receipt line from being debited a second time.
bool receipt_line_debited(int details, const char* receipt_line_key) {
    char key[64];
    std::snprintf(key, sizeof key, "%-12.12s", receipt_line_key);
    podbdet_row row{};
    return ARead(details, DBI_EQUAL, key, 2, 0, &row, sizeof row) >= 0;
}

// The VAT code of a generated line without one: the VAT matrix of the
// supplier's class, POVATCODE last. The item tables keep no VAT code of
// their own here, so the item class is blank.
void default_vat_code(podbdet_row& line, const char* supplier_class) {
    char code[8] = "";
    // Only line types S and P go through the matrix. Every other type takes the configured default
    // directly, and the supplier class plays no part.
    if (line.line_type[0] == 'S' || line.line_type[0] == 'P')
        vat_matrix_lookup(code, supplier_class, "", podeb_config().default_vat.c_str());
    else
        std::snprintf(code, sizeof code, "%s", podeb_config().default_vat.c_str());
    field_set(line.vat_code, code);
}

// Copies the order line's coding to the debit line, rescaled to its value.
void line_coding(const podbdet_row& line, const pohead_row& order, double rate) {
    // The coding calls run between ponl_setup and ponl_close, with the order's company and the
    // line's rate in force. An early return added between them would have to close as well.
    ponl_setup(text_of(order.pl_company, sizeof order.pl_company).c_str(), rate);
    const std::string key = podeb_coding_key(line);
    char from[24];
    // The order side of the copy is keyed by the fourteen-character order line followed by eight
    // blanks, 22 characters that fit the 24-byte buffer with its terminator.
    std::snprintf(from, sizeof from, "%-14.14s        ", line.po_line);
    // Codes already held under this debit line's key are removed before the copy, so that old
    // codes do not stay beside the new ones.
    ponl_codes_delete_doc(key.c_str(), 'T');
    ponl_codes_copy('O', from, 'T', key.c_str());
    // The copied codes still carry the order line's amounts. They are rescaled to the debit value
    // first, and podeb_coding_base runs on the rescaled figures.
    ponl_codes_rescale('T', key.c_str(), line.foreign_value, podeb_coding_total(line), line.vat_code,
                       line.currency_dp);
    podeb_coding_base(line);
    ponl_close();
}

struct generation_run {
    // Counts receipt lines dropped because their order line, supplier or order could not be read.
    // Lines passed over by a selection rule are not counted.
    int errors = 0;
    // Set when a debit line could not be written. It tells the caller to stop and roll back, where
    // a plain false from generate_line only skips one receipt line.
    bool failed = false;
};

// One receipt line into a debit line: true when written.
bool generate_line(const porecp2_row& rec, const char* batch, const char* due_date, int details,
                   generation_run& run) {
    const std::string type(rtrim(syskey_get("PODEBTYPE", "00")));
    const double received = rec.qty_received, returned = rec.qty_returned;
    // A line qualifies by a return or by a negative receipt. Received 10 and returned 0 is
    // skipped; received 10 and returned 2 goes on, as does received -3 and returned 0. PODEBTYPE
    // then narrows this to one of the two kinds, and a value other than NEGATIVE or RETURNED lets
    // both through.
    if (returned == 0 && received >= 0) return false;
    if (type == "NEGATIVE" && !(received < 0)) return false;
    if (type == "RETURNED" && !(returned > 0)) return false;
    char line_key[16];
    std::snprintf(line_key, sizeof line_key, "%.12s", rec.grn_key);
    // Lines debited earlier are passed over silently, so a receipt can be run again for the
    // returns not yet debited.
    if (receipt_line_debited(details, line_key)) return false;

    podet_row order_line{};
    char key[64];
    std::snprintf(key, sizeof key, "%.14s", rec.po_line_key);
    const int lines = FileOpen(PODET_FILE, 1);
    if (lines < 0 || ARead(lines, DBI_EQUAL, key, 1, 0, &order_line, sizeof order_line) < 0) {
        fpopmsg("no_po_detail_rec", line_key);
        log_line(fmsg("no_po_detail_rec", line_key));
        ++run.errors;
        return false;
    }
    podeb_settings& s = podeb_config();
    // Under this rule the line's quantity plus what is already debited on the same order line may
    // not exceed the invoiced quantity. The received quantity is used, or the returned one when
    // nothing was received. With 10 received, 4 debited before and 12 invoiced, 14 exceeds 12 and
    // the line is refused.
    if (s.debit_qty_rule == "INVOICED") {
        const double start = received != 0 ? received : returned;
        const double sum = start + podeb_debited_on(details, rec.po_line_key);
        if (sum > order_line.qty_invoiced) {
            fpopmsg("po_invoiced_error", qty_text(order_line, sum), qty_text(order_line, order_line.qty_invoiced));
            log_line(fmsg("qty_inv_exceeded", line_key));
            return false;
        }
    }
    const std::string company = text_of(rec.pl_company, sizeof rec.pl_company);
    plsupp_row supplier{};
    char supplier_code[12];
    std::snprintf(supplier_code, sizeof supplier_code, "%-8.8s", rec.supp_no);
    if (!supplier_for_company(company.c_str(), supplier_code, &supplier)) {
        fpopmsg("invalid_supp_rec", std::string(rtrim(supplier_code)), company, line_key);
        log_line(fmsg("invalid_supp_rec", std::string(rtrim(supplier_code)), company, line_key));
        ++run.errors;
        return false;
    }
    pohead_row order{};
    // The first ten characters of the order line key are the order number. The buffer is reused
    // here and keeps that number for the messages and for the progress form further down.
    std::snprintf(key, sizeof key, "%.10s", rec.po_line_key);
    const int headers = FileOpen(POHEAD_FILE, 1);
    if (headers < 0 || ARead(headers, DBI_EQUAL, key, 1, 0, &order, sizeof order) < 0) {
        fpopmsg("no_po_rec", std::string(rtrim(key)), line_key);
        log_line(fmsg("no_po_rec", std::string(rtrim(key)), line_key));
        ++run.errors;
        return false;
    }
    // s refers to the shared settings, so company and category stay set after this function
    // returns and each later line overwrites them. They are set before the podeb_ calls that build
    // this line.
    s.company = text_of(order.pl_company, sizeof order.pl_company);
    s.category = text_of(order_line.nl_category, sizeof order_line.nl_category);
    const std::string currency = text_of(supplier.currency, sizeof supplier.currency);
    // The supplier's rate of today, kept on the line with rate records.
    rate_record today{};
    // Today's rate counts only when the da0659 setting is on, the supplier has a currency and a
    // rate is found. Otherwise the rate is worked out from the receipt's own costs below.
    const bool rated = s.da0659 && !currency.empty() &&
                       currency_rate_for_company(company.c_str(), currency.c_str(), &today, nullptr) != 0;

    putfield("po_debit_tick_over1", "receipt", std::string(rec.grn_key, 6), "supplier", std::string(rtrim(supplier_code)));
    putfield("po_debit_tick_over1", "po_number", std::string(rtrim(key)), "wh_product",
             std::string(rtrim(std::string(rec.stock_key, 22))));
    flushscr();

    podbdet_row l = podeb_initial_line();
    field_pad(l.batch, sizeof l.batch, batch);
    field_pad(l.supplier, sizeof l.supplier, supplier_code);
    // A fixed-width copy without a terminator. These twelve characters identify the receipt line
    // that the debit line came from.
    std::memcpy(l.receipt, rec.grn_key, 12);
    field_set(l.line_type, text_of(order_line.line_type, sizeof order_line.line_type));
    field_set(l.po_line, std::string(rec.po_line_key, 14));
    // The stock key is two characters of warehouse followed by twenty of product.
    field_set(l.warehouse, std::string(rec.stock_key, 2));
    field_set(l.product, std::string(rec.stock_key + 2, 20));
    field_set(l.unit, text_of(rec.unit_code, sizeof rec.unit_code));
    field_set(l.currency, currency);
    // A supplier without a currency is debited in local money and so takes the local decimals.
    // This must be set before foreign_value, which is rounded to it.
    l.currency_dp = currency.empty() ? s.local_dp : supplier_currency_decimals(company.c_str(), supplier_code);
    l.return_qty = returned;
    l.received_qty = received;
    l.invoiced_qty = order_line.tran_inv_qty;
    l.debit_qty = returned;
    // Both quantities start as the returned quantity; the original is held separately from
    // debit_qty.
    l.orig_debit_qty = returned;
    // Costs and values are stored negative. Two returned at a foreign cost of 3.456 with two
    // decimals give 6.912, rounded to 6.91 and stored as -6.91.
    l.foreign_cost = -rec.foreign_cost;
    l.local_cost = -rec.local_cost;
    l.foreign_value = -pellround(returned * rec.foreign_cost, l.currency_dp);
    l.local_value = -pellround(returned * rec.local_cost, s.value_dp);
    field_set(l.vat_class, text_of(order_line.goods_vat_ind, sizeof order_line.goods_vat_ind));
    field_set(l.vat_code, text_of(order_line.new_vat_code, sizeof order_line.new_vat_code));
    field_set(l.due_date, due_date);
    field_set(l.line_origin, " ");
    podbdet_x x{};
    if (rated)
        x = podeb_rates_of(today);
    else
        l.rate = rec.foreign_cost == 0 || rec.local_cost == 0 ? 1.0 : rec.foreign_cost / rec.local_cost;
    // The order line's own VAT code wins, and the default fills only a blank. The code has to be
    // settled before podeb_line_vat is called.
    if (std::string(rtrim(field_text(l.vat_code))).empty())
        default_vat_code(l, text_of(order.supp_vat_code, sizeof order.supp_vat_code).c_str());
    podeb_line_vat(l);
    if (podeb_line_write(2, l, x) < 0) {
        // The receipt's lines are one write: a line that cannot be
        // written fails them all.
        run.failed = true;
        return false;
    }
    // Coding is copied only once the debit line itself has been written, so a failed write leaves
    // no coding made here.
    line_coding(l, order, podeb_rates(l, x).rate);
    return true;
}

// The F9 checks of the selection; the field to go back to, or 0 when the
// selection may run.
int selection_check(const char* batch, const char* receipt, const char* due, char* effective, int receipts,
                    int details) {
    if (std::string(trim(batch)).empty()) {
        fpopmsg("batch_required");
        return 1;
    }
    if (std::string(trim(due)).empty()) {
        fpopmsg("deb_date_required");
        return 3;
    }
    char key[64];
    // Receipt keys are one letter and five characters, and a shorter number is padded on the left.
    // run_batch builds its key in the same way, so the receipt checked here is the one generated.
    std::snprintf(key, sizeof key, "%c%5.5s", podeb_receipt_letter(), std::string(trim(receipt)).c_str());
    porecp2_row rec{};
    bool found = porecp_read(receipts, key, 0, rec, nullptr);
    // Lines of the supplier code dummy are stepped over, as in the generation. A receipt holding
    // nothing else therefore runs past its six-character prefix and is refused as invalid.
    while (found && std::strncmp(rec.grn_key, key, 6) == 0 && text_of(rec.supp_no, 10) == "dummy")
        found = porecp_next(receipts, rec, nullptr);
    if (!found || std::strncmp(rec.grn_key, key, 6) != 0) {
        fpopmsg("invalid_grn_no");
        return 2;
    }
    char bkey[64];
    std::snprintf(bkey, sizeof bkey, "%-4.4s", batch);
    podbdet_row row{};
    // This read only positions the index at the batch and its result is ignored. The next row read
    // decides: if it carries the same four characters, the batch already has lines.
    ARead(details, DBI_EQUAL, bkey, 1, 0, nullptr, 0);
    if (ARead(details, DBI_NEXT, bkey, 1, 0, &row, sizeof row) >= 0 && std::strncmp(row.batch, bkey, 4) == 0) {
        fpopmsg("batch_exists");
        return 1;
    }
    if (std::string(trim(effective)).empty()) {
        fpopmsg("eff_date_required");
        return 4;
    }
    podeb_settings& s = podeb_config();
    char period[8] = "", year[8] = "";
    const std::string calendar(rtrim(syskey_get("FINPERCAL", "00")));
    // cal_period_of also leaves the posting period and year in the shared settings, which the
    // period check below compares, so this has to come first.
    if (!cal_period_of_date(effective, period, year, calendar.c_str()) || !cal_period_of(effective, s.period, s.year)) {
        fpopmsg("post_period_error");
        return 4;
    }
    if (yes("PL_INSTAL") && yes("NL_INSTAL")) {
        char group[20] = "";
        user_group_get(group);
        // The permitted period range is kept per user group under a key made of PLPERS and the
        // group, so group AB reads PLPERSAB.
        const std::string range(rtrim(syskey_get(("PLPERS" + std::string(rtrim(group))).c_str(), "00")));
        if (!effdate_validate(true, range.c_str(), std::string(rtrim(syskey_get("PLPERIOD", "00"))).c_str(),
                              std::string(rtrim(syskey_get("PLYEAR", "00"))).c_str(), s.period, s.year))
            return 4;
    }
    return 0;
}

// The batch of one accepted selection: generated, edited, then posted and
// printed or erased.
void run_batch(const char* batch, const char* receipt, const char* due, const char* effective, int receipts) {
    char transaction[8];
    std::snprintf(transaction, sizeof transaction, "%c%5.5s", podeb_receipt_letter(), receipt);
    log_line(fmsg("processing_receipt", transaction));
    char supplier[12] = "";
    // The lines are committed when this returns, so the editor works on stored rows. A zero covers
    // both nothing to debit and a failed write, and ends the run before the editor opens.
    if (podeb_generate_lines(transaction, batch, due, receipts, supplier) == 0) {
        fpopmsg("no_valid_receipts");
        return;
    }
    podeb_edit_batch(transaction, batch, supplier);
    const int headers = FileOpen(PODBHD_FILE, 4);
    char key[64];
    std::snprintf(key, sizeof key, "%-4.4s", batch);
    podbhd_row header{};
    if (podeb_post_confirm()) {
        // A run of its own tells the clerk the posting is complete once the
        // batch has committed, so that the answer is not awaited with the
        // batch's writes held; within another program's transaction (goods
        // receipt's) that program's order of screens stands.
        const bool outermost = dbi_intrans() == 0;
        dbi_transaction posting;
        // The steps run strictly in this order and stop at the first failure: header read, batch
        // posted, transaction committed. Printing follows only a successful commit; every other
        // outcome reaches the abort, and the batch's rows stay as the editor left them.
        if (headers >= 0 && ARead(headers, DBI_EQUAL, key, 1, 1, &header, sizeof header) >= 0 &&
            podeb_post_batch(header, due, effective, outermost) && posting.commit() >= 0) {
            podeb_print_batch(batch);
            return;
        }
        posting.abort();
        fpopmsg("debit_not_posted", batch);
        return;
    }
    // A declined confirmation removes the lines and then the header in one transaction. The header
    // is read again just before AErase, which takes no key and works on the row last read.
    dbi_transaction erasing;
    podeb_delete_batch(batch);
    if (headers >= 0 && ARead(headers, DBI_EQUAL, key, 1, 1, &header, sizeof header) >= 0) AErase(headers);
    erasing.commit();
}

}  // namespace

// Returns the number of debit lines written, or 0 when nothing qualified or everything was rolled
// back. supplier_out needs room for nine bytes, is touched only when a line is written, and ends
// up with the supplier of the last one.
int podeb_generate_lines(const char* receipt, const char* batch, const char* due_date, int receipt_handle,
                         char* supplier_out) {
    const int details = FileOpen(PODBDET_FILE, 2);
    if (details < 0) return 0;
    generation_run run;
    int written = 0;
    openform("po_debit_tick_over1");
    // The tick-over form goes on every way out.
    struct tick_over {
        ~tick_over() { closform("po_debit_tick_over1"); }
    } tick;
    // Declared after the form's guard, so on leaving the function the transaction object is
    // destroyed first and the form closes afterwards.
    dbi_transaction lines;
    porecp2_row rec{};
    char key[64];
    std::snprintf(key, sizeof key, "%.6s", receipt);
    // Starts at the six-character receipt key and goes on until a row of another receipt turns up.
    // The skips below use continue, which still advances to the next row.
    for (bool more = porecp_read(receipt_handle, key, 0, rec, nullptr); more && std::strncmp(rec.grn_key, key, 6) == 0;
         more = porecp_next(receipt_handle, rec, nullptr)) {
        if (text_of(rec.supp_no, 10) == "dummy") continue;
        if (!generate_line(rec, batch, due_date, details, run)) {
            if (run.failed) break;
            continue;
        }
        ++written;
        std::snprintf(supplier_out, 9, "%-8.8s", rec.supp_no);
    }
    if (run.failed) {
        lines.abort();
        fpopmsg("debit_not_written", batch);
        return 0;
    }
    // The batch header is written only when there are lines, and in the same transaction, so a
    // failed header write takes the lines back with it.
    if (written > 0) {
        podbhd_row header{};
        field_set(header.batch, batch);
        field_set(header.user_code, ch_getuser());
        field_set(header.created_date, sysdate);
        field_set(header.created_time, systime);
        field_set(header.posted_status, "A");
        const int headers = FileOpen(PODBHD_FILE, 4);
        if (headers < 0 || AWrite(headers, &header, sizeof header, 0) < 0) {
            lines.abort();
            fpopmsg("debit_not_written", batch);
            return 0;
        }
    }
    if (lines.commit() < 0) {
        fpopmsg("debit_not_written", batch);
        return 0;
    }
    // Shown after the commit: lines dropped for missing records do not hold back the good ones,
    // and the details are in the log.
    if (run.errors) fpopmsg("errors_see_syslog");
    return written;
}

// With a receipt key this serves another program and returns to it; without one it runs on its own
// and leaves through finish. A return of 0 means that the due date was missing, and 1 covers every
// other ending, including a clerk who backed out, so it does not tell whether a batch was posted.
int podeb_generate(const char* receipt_key, const char* due_date) {
    const app_context_scope app("po", "po_debit_generation", 0);
    // The null and empty tests come first, so trim never sees a null pointer. A key of blanks
    // counts as not given.
    const bool given = receipt_key && *receipt_key && !std::string(trim(receipt_key)).empty();
    if (!using_project("DA0615", 0) || !yes("PO_INSTAL") || !yes("PL_INSTAL")) {
        fpopmsg("no_proj", "DA0615");
        if (given) return 1;
        finish(0);
    }
    char batch[8] = "", receipt[8] = "", due[12] = "", effective[12] = "";
    if (given) {
        if (!due_date || std::string(trim(due_date)).empty()) {
            fpopmsg("deb_ddate_required");
            return 0;
        }
        // The leading letter is dropped, since the screen field holds the five characters alone:
        // X00123 becomes 00123. Later steps put the letter back.
        std::snprintf(receipt, sizeof receipt, "%.5s", receipt_key + 1);
        std::snprintf(due, sizeof due, "%.8s", due_date);
        // A calling program passes one date, which serves as both due and effective date until the
        // clerk changes it on the screen.
        std::snprintf(effective, sizeof effective, "%.8s", due_date);
    } else {
        std::snprintf(due, sizeof due, "%s", sysdate);
        std::snprintf(effective, sizeof effective, "%s", sysdate);
    }
    log_header(fmsg("debit_started").c_str());
    blkscn();
    if (!podeb_read_settings()) {
        if (given) return 1;
        finish(1);
    }
    // A calling program gets its batch number filled in beforehand; a clerk on the stand-alone
    // screen types one or asks for the next with F6.
    if (given && !podeb_next_batch(batch)) return 1;
    if (!given) {
        // Run on its own the screen says which purchase period it posts in.
        char period[8] = {}, first[12] = {}, last[12] = {};
        long first_day = 0, last_day = 0;
        cal_getper(-1, "PO", period, first, last, &first_day, &last_day);
        header(fmsg("title"), fmsg("period", std::string(rtrim(period))));
    }
    const int receipts = porecp_open(1);
    FileOpen(PODBDET_FILE, 2);
    openform(FORM);
    for (;;) {
        fkeys(fnkey_prompt({"f9_accept", "f6_next"}));
        allowkey({1, 2, 6, 9, 0});
        const int k = getfield(FORM, 0,
                               {{"batch", "", field_ref(batch)},
                                {"receipt", "", field_ref(receipt)},
                                {"debit_due_date", "", field_ref(due)},
                                {"effective_date", "", field_ref(effective)}});
        allowkey({});
        // Key 1 or a negative result from the form leaves the loop, and nothing is generated for
        // the selection on screen.
        if (k == 1 || k < 0) break;
        if (k == 2) {
            char chosen[8];
            // The lookup works on the key with its letter, so the letter is added before the call
            // and cut off again when a receipt is chosen.
            std::snprintf(chosen, sizeof chosen, "%c%-5.5s", podeb_receipt_letter(), receipt);
            if (porecp_lookup(receipts, chosen)) std::snprintf(receipt, sizeof receipt, "%.5s", chosen + 1);
            useform(FORM);
            continue;
        }
        if (k == 6) {
            podeb_next_batch(batch);
            continue;
        }
        if (k != 9) continue;
        // A failed check returns to the form with the entered values still in place, because the
        // buffers are cleared only after a run.
        if (selection_check(batch, receipt, due, effective, receipts, FileOpen(PODBDET_FILE, 2))) continue;
        // The accepted dates go into the shared settings before run_batch, and are also handed to
        // it as arguments.
        std::snprintf(podeb_config().due_date, sizeof podeb_config().due_date, "%s", due);
        std::snprintf(podeb_config().effective_date, sizeof podeb_config().effective_date, "%s", effective);
        run_batch(batch, std::string(trim(receipt)).c_str(), due, effective, receipts);
        useform(FORM);
        // A calling program gets one run, whatever its outcome. On its own the screen comes back
        // for another receipt, with batch and receipt cleared and both dates kept.
        if (given) break;
        batch[0] = receipt[0] = '\0';
    }
    closform(FORM);
    log_line(fmsg("debit_finished"));
    if (!given) finish(0);
    return 1;
}
