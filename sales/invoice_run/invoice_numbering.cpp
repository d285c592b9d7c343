// Invoice and credit-note numbering. The series row of sysdir.m is held
// with its lock from the read to the rewrite, inside the document's
// transaction, so that two processes numbering at once get distinct
// numbers and a document that is aborted gives its number back.
#include "sales/invoice_run/invoice_numbering.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/screens/edition/edition_config.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/system_keys.h"
#include "records/services/refno_ranges.h"
#include "records/services/using.h"
#include "sales/invoice_run/invoice_run_context.h"

namespace {

bool blank(std::string_view s) { return trim(s).empty(); }

// The prefix of the document: the order number's when OPPREFIX is set and
// OPPSTPREFX is "YES", else "OP".
std::string doc_prefix(const invoice_run_context& ctx) {
    const char* prefix_key = syskey_get("OPPREFIX", "00");
    if (prefix_key == nullptr || blank(prefix_key) || !syskey_yes("OPPSTPREFX", "00")) return "OP";
    const std::string order(ctx.order_no);
    const size_t at = ctx.is_credit_note ? 2 : 0;
    std::string p = order.size() > at ? order.substr(at, 2) : std::string();
    while (p.size() < 2) p += ' ';
    return p;
}

// Whether a series value reads as a number: blank is not, nor a text
// whose numeric reading is 0 while it is not a run of zeros.
bool numeric_value(std::string_view value) {
    const std::string v(trim(value));
    if (v.empty()) return false;
    if (std::atof(v.c_str()) != 0) return true;
    return v.find_first_not_of('0') == std::string::npos;
}

// What taking a number from the series came to.
enum class series_take { numbered, off, locked, missing, not_written };

// Reads the series row with lock and stores the next number, waiting a
// second between tries while another process holds the row. A rewrite
// answered LOCKED means that the store's writer waits for a row this run
// holds: the row is given back so that the writer goes first, and the
// series is read again after it, as a row another holds is waited for.
// write_failure: the status of a rewrite that failed otherwise.
series_take take_series(invoice_run_context& ctx, const char* series, bool credit_series, const std::string& prefix,
                        int& write_failure) {
    bool off = false;
    write_failure = 0;
    row_lock_policy policy;
    policy.give_up = [series] { printlog(fmsg("system_key_locked", series)); };
    const int status = wait_for_row_lock(
        [&] {
            char key[13];
            std::snprintf(key, sizeof key, "%-12.12s", series);
            sysdir_rec row{};
            if (ARead(ctx.sysdir_table, DBI_EQUAL, key, 1, 1, &row, sizeof row) < 0) return errcode;
            const std::string value(rtrim(field_text(row.value, sizeof row.value)));
            if (!numeric_value(value)) {
                off = true;
                dbi_unlock(ctx.sysdir_table, 0);
                return 0;
            }
            char doc[11] = {}, stored[8] = {};
            ctx.doc_number_value = invp_series_next(std::atof(value.c_str()), ctx.crn_own_series != 0,
                                                    credit_series, prefix.c_str(), doc, stored);
            std::snprintf(ctx.doc_number, sizeof ctx.doc_number, "%s", doc);
            field_set(row.value, sizeof row.value, stored);
            if (ARewrite(ctx.sysdir_table, &row, sizeof row, 0) >= 0) return 0;
            const int failure = errcode;
            dbi_unlock(ctx.sysdir_table, 0);
            if (failure == LOCKED) return LOCKED;
            write_failure = failure;
            return 0;
        },
        policy);
    if (status == LOCKED) return series_take::locked;
    if (status < 0) return series_take::missing;
    if (write_failure != 0) return series_take::not_written;
    return off ? series_take::off : series_take::numbered;
}

// The order header's invoice number (offset 354, 10 characters).
std::string header_doc_number(const invoice_run_context& ctx) {
    return std::string(field_text(ctx.order_header.reserved_354, sizeof ctx.order_header.reserved_354));
}

// Stops the document: the pop-up and the run-log line.
int stop(const std::string& text_key, const std::string& a1, const std::string& a2 = std::string()) {
    if (a2.empty()) {
        fpopmsg(text_key, a1);
        printlog(fmsg(text_key, a1));
    } else {
        fpopmsg(text_key, a1, a2);
        printlog(fmsg(text_key, a1, a2));
    }
    return INVP_NUMBER_STOP;
}

}  // namespace

double invp_series_next(double value, bool own_series, bool credit, const char* prefix, char* doc, char* stored) {
    double next = value + 1;
    if ((own_series && next > 999999) || next > 9999999) next = 1;
    const char* format = !own_series ? INVP_FORMAT_SHARED : credit ? INVP_FORMAT_OWN_CRN : INVP_FORMAT_OWN_INV;
    char text[32] = {};
    std::snprintf(text, sizeof text, format, prefix, next);
    for (int i = 0; i < 10 && text[i]; ++i)
        if (text[i] == ' ') text[i] = '0';
    std::snprintf(doc, 11, "%.10s", text);
    // The shared series keeps seven digits from position 4, an own series
    // six from position 5.
    std::snprintf(stored, 8, "%.7s", text + (own_series ? 4 : 3));
    return next;
}

int invp_doc_number(invoice_run_context& ctx) {
    const std::string prefix = doc_prefix(ctx);
    const char status = ctx.order_header.status[0];

    // The series key: a credit note's own series only when OPLASTCRN exists
    // and is not "INVOICE".
    const char* series = "OPLASTINV";
    bool credit_series = false;
    if (ctx.is_credit_note) {
        char value[32] = {};
        if (syskey_copy("OPLASTCRN", value) && value[0] != 'I') {
            series = "OPLASTCRN";
            credit_series = true;
        }
    }

    // Reference range (DA0687): the series is left alone either way.
    if (using_da0687() && blank(header_doc_number(ctx)) && !(using_da0789() && ctx.vat_protocol_on)) {
        const char* range = ctx.is_credit_note && !blank(ctx.crn_range_code) ? ctx.crn_range_code
                            : !blank(ctx.inv_range_code)                      ? ctx.inv_range_code
                                                                              : nullptr;
        if (range != nullptr) {
            char reference[REFNO_TEXT] = {}, check[REFNO_TEXT] = {};
            // The series name is the value of the series key.
            const std::string type(trim(syskey_value(credit_series ? "OPLASTCRN" : "OPLASTINV")));
            if (refno_allocate(type.c_str(), range, check, "op", reference, ctx.refno_date, ctx.order_no, "") != 1)
                return stop("ref_no_error", ctx.doc_number, ctx.order_no);
            std::snprintf(ctx.doc_number, sizeof ctx.doc_number, "%-10.10s", reference);
            return INVP_NUMBERED;
        }
    }

    // VAT protocol number (DA0789): the header's own number, or one from
    // the range "ARINVVP"; a failure falls back to the series.
    if (using_da0789() && ctx.vat_protocol_on) {
        if (!blank(header_doc_number(ctx))) {
            std::snprintf(ctx.doc_number, sizeof ctx.doc_number, "%-10.10s", header_doc_number(ctx).c_str());
            return INVP_NUMBERED;
        }
        char reference[REFNO_TEXT] = {}, check[REFNO_TEXT] = {};
        const char* date = ctx.refno_date;
        const int got = refno_allocate("ARINVVP", ctx.order_header_x.vat_register, check, "AR", reference, date,
                                       ctx.order_no, "");
        if (got == 1) {
            std::snprintf(ctx.doc_number, sizeof ctx.doc_number, "%.10s", reference);
            return INVP_NUMBERED;
        }
        fpopmsg("vpn_failed", ctx.order_no);
    }

    // The series number: for an order awaiting its invoice. A document
    // printed again keeps the number the order has.
    const bool from_series = !invp_printed_again(ctx);
    if (!from_series) {
        if (status == '8' || status == 'C')
            std::snprintf(ctx.doc_number, sizeof ctx.doc_number, "%-10.10s", header_doc_number(ctx).c_str());
        return INVP_NUMBERED;
    }
    dbi_unlock(ctx.sysdir_table, 0);
    int write_failure = 0;
    switch (take_series(ctx, series, credit_series, prefix, write_failure)) {
    case series_take::numbered:
        return INVP_NUMBERED;
    case series_take::off:
        // Blank or not a number: numbering is off for the series.
        std::snprintf(ctx.doc_number, sizeof ctx.doc_number, "%-10.10s", ctx.order_no);
        return INVP_NUMBERED;
    case series_take::locked:
        fpopmsg("system_key_locked", series);
        return INVP_NUMBER_STOP;
    case series_take::missing:
        return stop("system_key_missing", series);
    case series_take::not_written:
        break;
    }
    return stop("series_write_failed", series, std::to_string(write_failure));
}

int invp_doc_begin(invoice_run_context& ctx) {
    if (invp_doc_number(ctx) != INVP_NUMBERED) return INVP_NUMBER_STOP;
    return ctx.units.document_header ? ctx.units.document_header(ctx) : 0;
}
