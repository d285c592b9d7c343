// The rows of a document's terms: the dispatch to the table of its file
// number, their replacement from the terms table, and the terms header.
#include "common/orders/payment_terms/payterms.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currency_conversion.h"
#include "common/orders/payment_terms/payment_tables.h"
#include "common/orders/order_payments/contract_payments.h"
#include "common/orders/order_payments/order_payments.h"
#include "extensions/sales.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/payment_terms.h"
#include "tables/sales_ledger.h"

namespace {

// Text of nothing but blanks counts as blank like an empty one, which matters because a cleared
// header holds blanks at full width.
bool blank(std::string_view s) { return rtrim(s).empty(); }

// A payterms_header's terms code: "%-4.4s%-8.8s%-2.2s" with the letters
// module, "%-2.2s%-8.8s%-2.2s" without.
std::string terms_code(const payterms_header* h) {
    // The longest code is 14 characters plus the NUL. Method "AAAA", class "CLASS1" and sales type
    // "S1" give "AAAACLASS1  S1"; without the letters module the method is cut to two characters,
    // "AACLASS1  S1". The padding has to match the stored key, or the iterators find no line.
    char code[20];
    std::snprintf(code, sizeof code, using_da0417() ? "%-4.4s%-8.8s%-2.2s" : "%-2.2s%-8.8s%-2.2s", h->method,
                  h->terms_class, h->sales_type);
    return code;
}

// Runs the rows of a replacement inside the caller's transaction, or one
// of its own; false when the begin failed.
struct rows_transaction {
    dbi_transaction tx;
    bool ok() const { return tx.status() >= 0; }
};

}  // namespace

// ---------------------------------------------------------------- dispatch

int paydet_header_in_document(int file) { return file == PAYDET_ORDER_FILE ? 1 : 0; }

// Opens the document's table in mode 1, as its rows are written and erased through this handle. An
// unknown file answers -1, the same value as a closed handle, so a test for less than 0 covers
// both.
int paydet_file_open(int file) {
    switch (file) {
    case PAYDET_ORDER_FILE: return oplttrm_file(CM_OPEN, 1);
    case PAYDET_RENTAL_FILE: return rbconp_file(CM_OPEN, 1);
    case PAYDET_SERVICE_FILE: return sbcservp_file(CM_OPEN, 1);
    default: return -1;
    }
}

int paydet_file_close(int file) {
    switch (file) {
    case PAYDET_ORDER_FILE: return oplttrm_file(CM_CLOSE, 0);
    case PAYDET_RENTAL_FILE: return rbconp_file(CM_CLOSE, 0);
    case PAYDET_SERVICE_FILE: return sbcservp_file(CM_CLOSE, 0);
    default: return -1;
    }
}

// Order rows are read without the header, which stays as the caller passed it; the rental and
// service readers receive it along with the record.
int paydet_read_by_file(int file, char mode, const char* document_key, const char* term_no, int lock,
                        payterms_header* header, paydet_record* record) {
    switch (file) {
    case PAYDET_ORDER_FILE: return op_paydet_read(mode, document_key, term_no, lock, record);
    case PAYDET_RENTAL_FILE: return rbpay_read(mode, document_key, term_no, lock, header, record);
    case PAYDET_SERVICE_FILE: return sbpay_read(mode, document_key, term_no, lock, header, record);
    default: return 0;
    }
}

// An unknown file sets errcode as well as answering 0, because paydet_from_terms hands the errcode
// of a failed write on to its caller.
int paydet_write_by_file(int file, const char* document_key, const payterms_header* header,
                         const paydet_record* record) {
    switch (file) {
    case PAYDET_ORDER_FILE: return op_paydet_write(document_key, record);
    case PAYDET_RENTAL_FILE: return rbpay_write(document_key, header, record);
    case PAYDET_SERVICE_FILE: return sbpay_write(document_key, header, record);
    default: errcode = DBI_ERROR; return 0;
    }
}

int paydet_erase_by_file(int file, const char* document_key, const paydet_record* record) {
    switch (file) {
    case PAYDET_ORDER_FILE: return op_paydet_erase(document_key, record);
    case PAYDET_RENTAL_FILE: return rbpay_erase(document_key, record);
    case PAYDET_SERVICE_FILE: return sbpay_erase(document_key, record);
    default: errcode = DBI_ERROR; return 0;
    }
}

int paydet_read(int file, char mode, const char* document_key, const char* term_no, payterms_header* header,
                paydet_record* record) {
    return paydet_read_by_file(file, mode, document_key, term_no, 0, header, record);
}

// Reads the first row in two steps: a read in mode D with a blank term number, whose result is
// ignored, and then a read in mode N, whose result is the answer. Blanks sort before digits, so
// the position lies ahead of a term such as "001".
int paydet_first_read(int file, const char* document_key, payterms_header* header, paydet_record* record,
                      int lock) {
    payterms_header scratch{};
    // For an order file the header belongs to the document, not to its rows, so a scratch header
    // is passed and the caller's stays untouched.
    payterms_header* into = paydet_header_in_document(file) ? &scratch : header;
    // Asks for no lock, as this step just sets the position; the caller's lock goes to the read
    // that delivers the row.
    paydet_read_by_file(file, 'D', document_key, "   ", 0, into, record);
    return paydet_read_by_file(file, 'N', document_key, "", lock, into, record);
}

int paydet_delete_all(int file, const char* document_key) {
    rows_transaction t;
    if (!t.ok()) return 0;
    payterms_header header{};
    paydet_record record{};
    // Starts again from the first row after each erase, so no position has to survive the erase. A
    // failed erase must leave the loop, otherwise the same row would be read again without end.
    while (paydet_first_read(file, document_key, &header, &record, 1)) {
        if (!paydet_erase_by_file(file, document_key, &record)) return 0;
    }
    // The loop also stops on a read error. End of file and a missing row mean that nothing is
    // left, and a status of 0 or more is no error; another negative status gives up before the
    // commit. A document without rows therefore counts as success.
    if (errcode != ENDFILE && errcode != MISSING && errcode < 0) return 0;
    return t.tx.commit() >= 0 ? 1 : 0;
}

// Adds a single row, term "001" with terms "1", and leaves the rest of the record at its initial
// values. It erases nothing, so existing rows of the document stay.
int paydet_write_default(int file, const char* document_key, const payterms_header* header) {
    paydet_record record{};
    field_set(record.term_no, "001");
    field_set(record.terms, "1");
    return paydet_write_by_file(file, document_key, header, &record);
}

// ---------------------------------------------------------------- terms table

int payterms_read(const char* code, int lock, cmpayt_row* row) {
    // Only asks for the handle: the caller must have opened the terms table, with the letters
    // module on, since the row type is that of cmpayt.m.
    const int h = cm_payterm_file(CM_HANDLE, 0);
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-14.14s", code ? code : "");
    // The result is not checked because the key has no sequence and the read serves to position
    // the table. cm_payterm_next_detail then reads the line and decides whether it carries the
    // code.
    ARead(h, DBI_EQUAL, key, 1, 0, nullptr, 0);
    return cm_payterm_next_detail(key, lock, row);
}

// The counterpart for slpayt.m, with a 12-character code because a method has 2 characters where a
// category has 4. The caller picks between the two by the letters switch.
int payterms_read_sl(const char* code, int lock, slpayt_row* row) {
    const int h = cm_payterm_file(CM_HANDLE, 0);
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-12.12s", code ? code : "");
    ARead(h, DBI_EQUAL, key, 1, 0, nullptr, 0);
    return cm_payterm_next(key, lock, row);
}

// Replaces the document's rows by the lines of the header's terms code. Erasing and writing share
// the transaction begun here, and the error returns leave before its commit. A code without lines
// leaves the document with no rows and still answers 1.
int paydet_from_terms(int file, const char* document_key, payterms_header* header, const char* customer_currency,
                      const char* document_date, int copy_description) {
    rows_transaction t;
    if (!t.ok()) return 0;
    if (!paydet_delete_all(file, document_key)) return 0;
    const bool cm = using_da0417() != 0;
    // A terms table the caller already has open is used and left open, though its position moves;
    // one opened here is closed again below.
    const bool was_open = cm_payterm_file(CM_HANDLE, 0) >= 0;
    if (!was_open && cm_payterm_file(CM_OPEN, 0) < 0) return 0;
    rate_record rate{};
    bool convert = false;
    // Amounts are converted only for letters terms, with both further switches on and a currency
    // given. A conversion that does not answer 0 leaves convert false, and the amounts are then
    // taken over unchanged.
    if (cm && using_da0659() && using_da0766() && customer_currency && !blank(customer_currency)) {
        convert = curr_convert_by_type(customer_currency, syskey_basecurr(), syskey_slcurrtype(), syskey_slyear(),
                                       syskey_slperiod(), document_date ? document_date : "", "", 0, 1) == 0;
        // Fetched directly after the conversion, because curr_last_rate answers for the latest
        // one.
        if (convert) rate = curr_last_rate();
    }
    const std::string code = terms_code(header);
    const int h = cm_payterm_file(CM_HANDLE, 0);
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", code.c_str());
    // Positions once ahead of the loop. payterms_read would not do here, as it positions anew at
    // each call and would deliver the first line again and again.
    ARead(h, DBI_EQUAL, key, 1, 0, nullptr, 0);
    bool written = true;
    for (;;) {
        paydet_record record{};
        if (cm) {
            cmpayt_row row{};
            if (!cm_payterm_next_detail(code.c_str(), 0, &row)) break;
            // Set again for each line, so the header ends up with the description of the last one.
            if (copy_description) field_set(header->description, field_text(row.description));
            field_set(record.term_no, field_text(row.sequence));
            field_set(record.terms, field_text(row.terms));
            // Negative percentages and amounts become 0 in this branch; the sales ledger branch
            // takes its percentage as it stands.
            record.apportion = row.apportion > 0 ? row.apportion : 0;
            record.amount = row.amount > 0 ? row.amount : 0;
            if (convert && record.amount > 0) record.amount = curr_apply_rate_inverse(record.amount, &rate, 0);
            // Only the value B is carried over; with another indicator the record's field stays
            // empty.
            if (row.balance_ind[0] == 'B') field_set(record.balance_ind, "B");
            field_set(record.payment_type, field_text(row.payment_type));
            field_set(record.status, field_text(row.status));
        } else {
            slpayt_row row{};
            if (!cm_payterm_next(code.c_str(), 0, &row)) break;
            if (copy_description) field_set(header->description, field_text(row.description));
            field_set(record.term_no, field_text(row.sequence));
            field_set(record.terms, field_text(row.terms));
            record.apportion = row.apportion;
        }
        if (!paydet_write_by_file(file, document_key, header, &record)) {
            written = false;
            break;
        }
    }
    // Saved before the close, which puts its own status into errcode; a failed write would
    // otherwise be reported with the status of the close.
    const int status = errcode;
    if (!was_open) cm_payterm_file(CM_CLOSE, 0);
    if (!written) {
        errcode = status;
        return 0;
    }
    // After the last line errcode still holds what ended the loop, for instance end of file, which
    // is no failure of the replacement.
    errcode = 0;
    return t.tx.commit() >= 0 ? 1 : 0;
}

// ---------------------------------------------------------------- header

void payterms_header_clear(payterms_header* header) {
    *header = payterms_header{};
    // Blanks at full field width instead of empty texts; blank() treats both alike.
    field_set(header->method, "    ");
    field_set(header->terms_class, "        ");
    field_set(header->sales_type, "  ");
    field_set(header->description, std::string(20, ' '));
    for (auto& d : header->due_days) field_set(d, "   ");
    field_set(header->charge, " ");
}

// Takes the minimum amount, due days and charge from the customer, and the three parts of the
// terms code only when with_method is set, so a method already chosen can be kept. Without a
// customer the header is left unchanged.
void payterms_header_defaults(payterms_header* header, const slcust_row* customer, const slcust_x* customer_x,
                              int with_method) {
    if (!customer) return;
    header->minimum_amount = customer->min_letter_amount;
    field_set(header->due_days[0], field_text(customer->due_day1));
    field_set(header->due_days[1], field_text(customer->due_day2));
    field_set(header->due_days[2], field_text(customer->due_day3));
    field_set(header->charge, field_text(customer->charge_ind));
    if (!with_method) return;
    // The letters category is in the customer's extension row; without that row the method becomes
    // empty, and payterms_header_valid then accepts the header without looking up terms.
    if (using_da0417()) field_set(header->method, customer_x ? field_text(customer_x->payment_category) : "");
    else field_set(header->method, field_text(customer->pay_method));
    field_set(header->terms_class, field_text(customer->terms_class));
    field_set(header->sales_type, field_text(customer->sales_type));
}

// Answers -1 for yes. The charge is in use when the letters module is off and CMCHARGE is yes.
int cm_charge_on() { return !using_da0417() && syskey_yes("CMCHARGE", "00") ? -1 : 0; }

// The fifth field is the charge, the one payterms_header_valid points to with cursor 5.
int payterms_header_fields(const payterms_header*) { return cm_charge_on() ? 5 : 4; }

void payterms_setapp(int file) {
    if (file == PAYDET_ORDER_FILE) setapp("op", "order_terms", 0);
    else setapp("cm", "payment_terms", 0);
}

// Checks the method, its terms lines, the ledger of their payment types and last the charge,
// stopping at the first failure. A failure shows one pop-up and sets cursor to the field to
// correct; on success cursor is not written.
int payterms_header_valid(const payterms_header* header, int* cursor, slpaym_row* method_row,
                          cmpaycat_row* category_row) {
    // A blank method ends the check at once: the charge is not looked at and the two output rows
    // are not filled.
    if (blank(field_text(header->method))) return 1;
    const bool cm = using_da0417() != 0;
    const bool was_open = cm_paycat_file(CM_HANDLE, 0) >= 0;
    if (!was_open) cm_paycat_file(CM_OPEN, 0);
    slpaym_row method{};
    cmpaycat_row category{};
    const bool found = cm ? cm_paycat_read(header->method, 0, &category) : cm_paycat_lookup(header->method, 0, &method);
    if (!was_open) cm_paycat_file(CM_CLOSE, 0);
    // Both rows are handed out before the result is tested, also when the code was not found. Only
    // the one of the active family was read into; the other is still zeroed.
    if (method_row) *method_row = method;
    if (category_row) *category_row = category;
    if (!found) {
        fpopmsg("method_not_on_file");
        *cursor = 1;
        return 0;
    }
    // With the letters module, a category flagged N needs no terms lines; a blank flag does.
    // Without the module the lines are required for any method.
    if (!(cm && category.uses_terms[0] == 'N')) {
        const bool terms_open = cm_payterm_file(CM_HANDLE, 0) >= 0;
        if (!terms_open) cm_payterm_file(CM_OPEN, 0);
        const std::string code = terms_code(header);
        bool has_terms;
        if (cm) {
            cmpayt_row row{};
            // One line is enough to prove that the entry exists.
            has_terms = payterms_read(code.c_str(), 0, &row) != 0;
        } else {
            slpayt_row row{};
            has_terms = payterms_read_sl(code.c_str(), 0, &row) != 0;
        }
        if (!terms_open) cm_payterm_file(CM_CLOSE, 0);
        if (!has_terms) {
            fpopmsg("terms_not_on_file");
            *cursor = 1;
            return 0;
        }
        // Shows its own pop-up, so none is added here. The number of lines it reads is the
        // category's instalments, not the number on file: with 3 instalments and 2 stored lines,
        // the third line read belongs to the next entry.
        if (cm && !cm_payterm_ledger_check("R", header->method, header->terms_class, header->sales_type,
                                           category.instalments)) {
            *cursor = 1;
            return 0;
        }
    }
    if (cm_charge_on() && header->charge[0] != 'I' && header->charge[0] != 'E') {
        fpopmsg("invalid_charge");
        *cursor = 5;
        return 0;
    }
    return 1;
}
