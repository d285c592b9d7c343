// The choice of the invoiced order, the copy of its header and lines, the
// re-invoice and the links between the orders of an automatic credit note.
#include "sales/auto_credit_notes/auto_credit_notes.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/orders/document_numbers/document_numbers.h"
#include "common/orders/order_browses/order_browses.h"
#include "common/orders/order_payments/order_payments.h"
#include "common/orders/order_records/order_records.h"
#include "common/screens/charge_repository/charge_repository.h"
#include "common/orders/order_discounts/order_discounts.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/services/using.h"
#include "tables/cost_helpers.h"
#include "tables/sales_ledger.h"

namespace {

// Turns an invoiced order into a credit note, and a credit note into a re-invoice, by copying
// whole rows and then overwriting the fields that must differ. acn_from_invoice builds the credit
// note's header in memory and stores only the invoice's link to it, while acn_create stores a
// complete re-invoice and then links the credit note to it. Link changes to orders already on file
// follow one sequence: read with lock, change one field, rewrite, unlock. Results are read from
// the global errcode, so it has to be used or saved before another table call replaces it.
constexpr int CUSTOMER_FILE = 18;

// Returns a string of its own, so the value stays valid when the row buffer is changed or read
// into again. A field holding only spaces comes back empty, which the link and account tests rely
// on.
std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }
template <size_t N>
std::string text_of(const char (&field)[N]) {
    return text_of(field, N);
}

template <size_t N>
void blank_field(char (&field)[N]) {
    field_set(field, "");
}

// The order tables of this unit, opened on the caller's handle when it has
// one.
class order_table {
public:
    // A handle passed in is only borrowed: own_ stays empty, so the destructor leaves the caller's
    // table open. Otherwise the table is opened here and closed with this object. Callers must
    // test ok() before using get().
    explicit order_table(const char* name, int handle = -1) {
        if (handle >= 0) {
            handle_ = handle;
            return;
        }
        char path[512];
        if (buildpath(path, "OPFILESDD", name)) own_.reset(dbi_open(path, 1, 0, 1));
        handle_ = own_.get();
    }
    int get() const { return handle_; }
    bool ok() const { return handle_ >= 0; }

private:
    dbi_handle own_;
    int handle_ = -1;
};

// Reads the order's header with lock, reading again while another user
// holds it: the links must not be written over a row another user has
// open. A clerk paces the tries through "order_locked"; without a clerk the
// wait ends at its bound with the key in the run log. The read's truth
// value.
bool read_locked(int handle, const std::string& order, ophead_row& row, ophead_x& x) {
    row_lock_policy policy;
    policy.popup = "order_locked";
    // The policy keeps a bare pointer into order, so that string has to outlive the wait.
    policy.popup_text = order.c_str();
    policy.give_up = [&order] { printlog(fmsg("acn_order_locked", order)); };
    // The callback turns the read's truth value into a status, 0 or errcode, which is what the
    // wait judges. The last try leaves its status in errcode, and the return below tests that.
    wait_for_row_lock([&] { return ophead_read(handle, order.c_str(), 1, row, x) ? 0 : errcode; }, policy);
    return errcode >= 0;
}

// Blanks one link field of the order's header, read with lock first.
// MISSING orders have nothing to clear. 0, or -1 after a failed rewrite.
int clear_link(const std::string& order, char* (*field)(ophead_x&)) {
    if (order.empty()) return 0;
    order_table headers("ophead.m");
    if (!headers.ok()) return -1;
    ophead_row row{};
    ophead_x x{};
    // A lock that never came free counts as a failure here; only an order that is not on file
    // passes as already cleared.
    if (!read_locked(headers.get(), order, row, x)) return errcode == MISSING ? 0 : -1;
    // The accessor returns a bare pointer, so the width is borrowed from acn_from_order. A field
    // passed through this function must be at least that wide, or the blanking runs past its end.
    field_set(field(x), sizeof x.acn_from_order, "");
    const int written = ophead_rewrite(headers.get(), row, x);
    dbi_unlock(headers.get(), 0);
    return written ? 0 : -1;
}

// The customer's payment category as the order takes it: the extension's
// with bills of exchange, else the customer's payment method.
void take_payment_category(const ophead_row& order, ophead_row& header, ophead_x& x) {
    // Each early return leaves the payment field as it was. acn_create therefore blanks it first,
    // so a customer without a row gives a blank category and not the credit note's.
    char path[512];
    if (!buildpath(path, "SLFILESDD", "slcust.m")) return;
    const dbi_handle customers(dbi_open(path, 0, 0, 0));
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-8.8s", text_of(order.customer).c_str());
    slcust_row customer{};
    slcust_x customer_x{};
    FXMarkColumns(CUSTOMER_FILE, -1);
    if (!customers.ok() || !FileReadx(CUSTOMER_FILE, 1, customers.get(), 'D', 1, key, 0, &customer, &customer_x, 0,
                                      sizeof customer, sizeof customer_x))
        return;
    if (using_da0417())
        field_set(x.payment_category, text_of(customer_x.payment_category));
    else
        field_set(header.payment_method, text_of(customer.pay_method));
}

// Looks at the same field that take_payment_category fills, chosen by the same project test; the
// two must stay in step.
bool payment_field_blank(const ophead_row& header, const ophead_x& x) {
    return using_da0417() ? text_of(x.payment_category).empty() : text_of(header.payment_method).empty();
}

// The discount entries of the charge repository (class DISC) of one
// entity copied to another.
int copy_discount_entries(const std::string& from, const std::string& to) {
    // The list belongs to this function and is freed whether or not the copy succeeded. A negative
    // result means failure.
    ll_list* classes = CGCodeListNew();
    if (classes == nullptr) return -1;
    CGListAdd(classes, "DISC");
    const int copied = CGRepCopyMaster('Y', classes, "OPORD", from.c_str(), "OPORD", to.c_str());
    CGListFree(classes);
    return copied;
}

// The history row of a copied line (DA0514): the same repository
// identifier under the target order, its entries copied with it. A line
// without a history row has none to copy and gets none. 0, or -1 after a
// failed write.
int copy_line_history(int history, const std::string& source_key, const std::string& target_key,
                      const char* target) {
    char key[RECORD_KEY_MAX + 1] = {};
    // The key is ten characters of order number and four of line number.
    std::snprintf(key, sizeof key, "%-14.14s", source_key.c_str());
    opdeth_row row{};
    if (ARead(history, DBI_EQUAL, key, 1, 0, &row, sizeof row) < 0) return errcode == MISSING ? 0 : -1;
    const std::string old_repository(row.line_key, strnlen(row.line_key, sizeof row.line_key));
    // The identifier sits behind the ten-character order number: "INV1      ID000001" gives
    // "ID000001", which under target CN5 becomes "CN5       ID000001". A key of ten characters or
    // fewer gives a blank identifier.
    const std::string identifier = old_repository.size() > 10 ? old_repository.substr(10, 8) : "";
    char repository[32];
    std::snprintf(repository, sizeof repository, "%-10.10s%-8.8s", target, identifier.c_str());
    if (copy_discount_entries(std::string(rtrim(old_repository)), std::string(rtrim(repository))) < 0) return -1;
    // Starting from the whole row carries its other columns over; only the two keys change.
    opdeth_row copy = row;
    field_set(copy.link_key, target_key.substr(0, 14));
    field_set(copy.line_key, std::string(repository));
    return AWrite(history, &copy, sizeof copy, 0) < 0 ? -1 : 0;
}

}  // namespace

// ---------------------------------------------------------------- headers

void acn_copy_header(ophead_row& credit, ophead_x& credit_x, const ophead_row& invoiced, const ophead_x& invoiced_x) {
    char own[sizeof credit.order_number];
    // The assignment below replaces the entire row, so the credit note's number is set aside first
    // and put back as raw bytes, padding included.
    std::memcpy(own, credit.order_number, sizeof own);
    credit = invoiced;
    credit_x = invoiced_x;
    std::memcpy(credit.order_number, own, sizeof own);
    field_set(credit.hold, "H");
    field_set(credit_x.acn_from_order, text_of(invoiced.order_number));
    // These links came over with the invoice and describe its relations, not the credit note's. An
    // invoice that was itself a re-invoice would otherwise pass on its from_acn.
    blank_field(credit_x.acn_created);
    blank_field(credit_x.from_acn);
    blank_field(credit_x.auto_inv_created);
    // The invoice run collects only credit notes flagged 'y', so a fresh copy is not matched until
    // the flag is changed.
    field_set(credit_x.match_items, "n");
    blank_field(credit.invoice_date);
    field_set(credit.date_entered, datconv(today()));
    if (using_da0417())
        blank_field(credit_x.payment_category);
    else
        blank_field(credit.payment_method);
}

void acn_reinvoice_header(const ophead_row& credit, const ophead_x& credit_x, const char* number,
                          ophead_row& reinvoice, ophead_x& reinvoice_x) {
    // credit and reinvoice must be different objects: the order number is replaced two lines down,
    // and the credit note's number is still read from credit afterwards for from_acn.
    reinvoice = credit;
    reinvoice_x = credit_x;
    field_set(reinvoice.order_number, rtrim(number ? number : ""));
    field_set(reinvoice.status, "7");
    field_set(reinvoice.hold, "H");
    blank_field(reinvoice_x.acn_from_order);
    blank_field(reinvoice_x.acn_created);
    blank_field(reinvoice_x.auto_inv_created);
    // The return reason and match flag belong to a credit note and have no place on an invoice.
    blank_field(reinvoice_x.return_reason);
    blank_field(reinvoice_x.match_items);
    field_set(reinvoice_x.from_acn, text_of(credit.order_number));
    blank_field(reinvoice.invoice_date);
    field_set(reinvoice.date_entered, datconv(today()));
}

// ---------------------------------------------------------------- the choice

int acn_from_invoice(int handle, ophead_row& credit, ophead_x& credit_x) {
    const app_context_scope app("op", "auto_credit_notes", 10);
    order_table headers("ophead.m", handle);
    if (!headers.ok()) return 0;
    char number[OPHEAD_KEY_SIZE] = {};
    openform("acn_from_invoice");
    int chosen = 0;
    for (;;) {
        useform("acn_from_invoice");
        fkeys(fmsg("acn_keys"));
        allowkey({1, 2, 9, 0});
        usefield(1, "invoice_number", 0, number);
        const int key = newget(1, 0);
        if (key == 1) break;
        if (key == 2) {
            // The browse mode outlasts the call, so it is set to "C" again once the clerk has
            // picked a number.
            order_browse_set_mode("A");
            order_browse(number, headers.get());
            order_browse_set_mode("C");
            continue;
        }
        if (key != 9) continue;
        const std::string order(rtrim(field_text(number, sizeof number)));
        ophead_row invoiced{};
        ophead_x invoiced_x{};
        // A held order is reported at once and the number asked again; there is no waiting here as
        // in read_locked. This test comes before the refusal below so that a held order is not
        // called invalid.
        if (!order.empty() && !ophead_read(headers.get(), order.c_str(), 1, invoiced, invoiced_x) &&
            errcode == LOCKED) {
            fpopmsg("order_locked", order);
            continue;
        }
        // With an empty number no read took place and errcode is left from some earlier call, so
        // emptiness has to be tested first.
        const bool found = !order.empty() && errcode >= 0;
        // found must lead the chain, since the row tested after it is filled only by a successful
        // read.
        if (!found || order.compare(0, 2, "CN") == 0 || invoiced.status[0] != '8' ||
            !text_of(invoiced_x.acn_created).empty() || invoiced.consol_flag[0] == 'O') {
            // The read took a lock; it is released before the pop-up so that other users are not
            // held up while the clerk reads the message.
            if (found) dbi_unlock(headers.get(), 0);
            fpopmsg("invalid_orig_inv", order);
            continue;
        }
        // The copy is built aside, so a failed rewrite leaves the caller's credit note untouched.
        ophead_row copy = credit;
        ophead_x copy_x = credit_x;
        acn_copy_header(copy, copy_x, invoiced, invoiced_x);
        // With CN5 crediting INV1, the copy holds INV1 in acn_from_order and INV1 now gets CN5 in
        // acn_created, which makes a later choice of INV1 refused.
        field_set(invoiced_x.acn_created, text_of(credit.order_number));
        const int written = ophead_rewrite(headers.get(), invoiced, invoiced_x);
        // Saved before the unlock, which may set errcode anew, so the pop-up shows the rewrite's
        // status.
        const int status = errcode;
        dbi_unlock(headers.get(), 0);
        if (!written) {
            fpopmsg("acn_link_failed", order, status);
            break;
        }
        credit = copy;
        credit_x = copy_x;
        chosen = -1;
        break;
    }
    closform("acn_from_invoice");
    return chosen;
}

int acn_invoice_open_item(const char* order_number, char* invoice_number) {
    // Blanked before anything can fail, so each return of 0 leaves ten spaces and the terminator.
    std::snprintf(invoice_number, 11, "%-10.10s", "");
    order_table headers("ophead.m");
    ophead_row order{};
    ophead_x order_x{};
    if (!headers.ok() || !ophead_read(headers.get(), order_number, 0, order, order_x)) return 0;
    // The ledger account is the first one filled of statement account, invoice account and
    // customer.
    std::string account = text_of(order.statement_account);
    if (account.empty()) account = text_of(order.invoice_account);
    if (account.empty()) account = text_of(order.customer);
    const std::string invoice = text_of(order.reserved_354, sizeof order.reserved_354);
    char path[512];
    if (invoice.empty() || !buildpath(path, "SLFILESDD", "slitem.m")) return 0;
    const dbi_handle items(dbi_open(path, 0, 0, 0));
    char key[RECORD_KEY_MAX + 1] = {};
    // Both parts are padded to full width: account C1 with invoice ININV1 is looked up as "C1
    // ININV1    ".
    std::snprintf(key, sizeof key, "%-8.8s%-10.10s", account.c_str(), invoice.c_str());
    slitem_row item{};
    if (!items.ok() || ARead(items.get(), DBI_EQUAL, key, 1, 0, &item, sizeof item) < 0 || item.status[0] == 'C')
        return 0;
    std::snprintf(invoice_number, 11, "%-10.10s", invoice.c_str());
    return -1;
}

// ---------------------------------------------------------------- lines

int acn_copy_lines(const char* source, const char* target, const char* mode, const ophead_row& target_header,
                   const ophead_x& target_x) {
    (void)target_header;
    order_table lines("opdet.m");
    if (!lines.ok()) return -1;
    // The line history and charge repository are kept with DA0514 only.
    const bool charges = using_project("DA0514", 0) != 0;
    dbi_handle history;
    char history_path[512];
    if (charges && buildpath(history_path, "OPFILESDD", "opdeth.m")) history.reset(dbi_open(history_path, 1, 0, 1));
    if (charges && !history.ok()) return -1;
    // Any mode other than "AINV" is treated as a credit note copy. mode must not be null.
    const bool reinvoice = std::strcmp(mode, "AINV") == 0;
    const std::string line_code = text_of(target_x.return_reason);
    // The returns of -1 below leave without a commit, so lines already written are not kept.
    dbi_transaction transaction;
    int copied = 0;
    opdet_row row{};
    opdet_x x{};
    // The place is held by the line number, not by a cursor, so writing to the same table inside
    // the loop does not lose it. The copies fall under target and are not met again while source
    // is read.
    for (int after = 0; opdet_next(lines.get(), source, after, row, x);) {
        after = opdet_line_number(row);
        const std::string source_key(row.line_key, 14);
        char key[OPDET_KEY_SIZE];
        std::snprintf(key, sizeof key, "%-10.10s%-4.4s", target, source_key.substr(10, 4).c_str());
        std::memcpy(row.line_key, key, 14);
        if (charges && copy_line_history(history.get(), source_key, key, target) < 0) return -1;
        field_set(x.update_stk, "n");
        if (reinvoice)
            blank_field(x.return_reason);
        else if (!line_code.empty())
            field_set(x.return_reason, line_code);
        if (!opdet_write(lines.get(), row, x)) return -1;
        ++copied;
    }
    // The loop ends alike at the last line and on a failed read; errcode tells them apart. Without
    // this test a partial copy would be committed as complete.
    if (errcode != ENDFILE && errcode != MISSING && errcode < 0) return -1;
    if (charges) {
        char from[16], to[16];
        // Four tildes stand in the place of the line number in the key of the order's own entries.
        std::snprintf(from, sizeof from, "%-10.10s~~~~", source);
        std::snprintf(to, sizeof to, "%-10.10s~~~~", target);
        if (copy_discount_entries(from, to) < 0) return -1;
    }
    if (transaction.commit() < 0) return -1;
    // An order without lines gives 0, which is a success; callers test for a negative value.
    return copied;
}

// ---------------------------------------------------------------- the re-invoice

int acn_create(const ophead_row& credit, const ophead_x& credit_x, char* number) {
    order_table headers("ophead.m");
    if (!headers.ok()) return 0;
    char next[TRAN_NUMBER_SIZE];
    std::snprintf(next, sizeof next, "%-10.10s", "");
    // The number is taken before the transaction below begins, so undoing a later failure does not
    // cover it.
    if (GetTranNo(headers.get(), TRAN_ORDER, next) != 0) return 0;
    const std::string new_number(rtrim(next));
    const std::string credit_number = text_of(credit.order_number);

    ophead_row reinvoice{};
    ophead_x reinvoice_x{};
    acn_reinvoice_header(credit, credit_x, new_number.c_str(), reinvoice, reinvoice_x);
    if (using_da0417())
        blank_field(reinvoice_x.payment_category);
    else
        blank_field(reinvoice.payment_method);
    take_payment_category(credit, reinvoice, reinvoice_x);

    dbi_transaction transaction;
    if (!ophead_write(headers.get(), reinvoice, reinvoice_x)) return 0;
    // Payment details are made only for a category that was found, and op_paydet_create answers 1
    // on success, unlike the calls around it.
    if (!payment_field_blank(reinvoice, reinvoice_x) &&
        op_paydet_create(&reinvoice, new_number.c_str(), &reinvoice_x) != 1)
        return 0;
    // The lines come from the credit note as it stands on file, so changes made to it since the
    // invoice was copied carry over.
    if (acn_copy_lines(credit_number.c_str(), new_number.c_str(), "AINV", reinvoice, reinvoice_x) < 0) return 0;
    ophead_row row{};
    ophead_x x{};
    // The stored header is read again under lock instead of rewriting the caller's copy, which may
    // be out of date. The credit note must therefore be on file already; if it is not, the
    // re-invoice is undone too.
    if (!read_locked(headers.get(), credit_number, row, x)) return 0;
    field_set(x.auto_inv_created, new_number);
    const int written = ophead_rewrite(headers.get(), row, x);
    dbi_unlock(headers.get(), 0);
    if (!written || transaction.commit() < 0) return 0;
    // Filled only after the commit, so a caller's buffer never holds the number of a re-invoice
    // that was not kept.
    if (number != nullptr) std::snprintf(number, 11, "%-10.10s", new_number.c_str());
    return -1;
}

// ---------------------------------------------------------------- unlinks

int acn_unlink_orders(const ophead_x& credit_x) {
    // Both links are tried even when the first fails, and no transaction joins them, so -1 can
    // mean that one was cleared. For CN5 crediting INV1 and re-invoiced as 000101, this blanks
    // acn_created of INV1 and from_acn of 000101; CN5 itself is not changed.
    const int credited = clear_link(text_of(credit_x.acn_from_order), [](ophead_x& x) { return x.acn_created; });
    const int reinvoice = clear_link(text_of(credit_x.auto_inv_created), [](ophead_x& x) { return x.from_acn; });
    return credited < 0 || reinvoice < 0 ? -1 : 0;
}

int acn_clear_link(const ophead_x& reinvoice_x) {
    // An order that was not made from a credit note has an empty from_acn, and clear_link then
    // answers 0 without opening the table.
    return clear_link(text_of(reinvoice_x.from_acn), [](ophead_x& x) { return x.auto_inv_created; });
}
