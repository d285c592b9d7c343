// Credit notes and reclaims of direct entry: the credit note linked to the
// invoice it credits (its header and lines copied from the invoice, the
// two headers pointing at each other), the automatic invoice made from a
// linked credit note, and what line entry is handed for each kind.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/orders/line_values/line_values.h"
#include "common/orders/order_input/customer_balance.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "platform/screen/screen.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "sales/auto_credit_notes/auto_credit_notes.h"
#include "sales/direct_entry/direct_entry_internal.h"

namespace {

bool credit(int mode) { return (mode & OPMODE_CREDIT) != 0; }
bool reclaim(int mode) { return (mode & OPMODE_CREDIT_RECLAIM) != 0; }
bool linked(int mode) { return (mode & OPMODE_CREDIT_STOCK) != 0; }

template <size_t N>
std::string text_of(const char (&field)[N]) {
    return std::string(rtrim(std::string(field, strnlen(field, N))));
}

std::string key_value(const char* name) { return std::string(rtrim(syskey_get(name, "00"))); }

// The value a copied or made document brings into the customer's balance
// of orders: its lines and its order discount.
double document_value(const dord_run& r, const char* number) {
    return order_value_total(number, r.line) + r.d.header.order_discount;
}

// Moves the customer's balance of orders by value (taken off for a credit
// note). 0, or the failing status.
int balance_add(dord_run& r, const ophead_row& header, bool credit_note, double value) {
    slcust_row buffer{};
    int first = 1;
    const int status = oi_customer_balance_direct(&header, &buffer, r.customer, credit_note ? 1 : 0, &first, value,
                                                  0.0, r.s.stat_order ? 1 : 0);
    return status == MISSING ? 0 : status < 0 ? status : 0;
}

}  // namespace

bool dord_links_in_use() { return using_project("DA0611", 0) != 0 || using_da0263() != 0; }

void dord_link_arrival(dord_run& r) {
    r.s.mode &= ~(OPMODE_CREDIT_STOCK | OPMODE_INVOICE_STOCK);
    if (!dord_links_in_use()) return;
    const dord_document& d = r.d;
    if (!d.existed) return;
    if (credit(r.s.mode) && !text_of(d.x.acn_from_order).empty()) r.s.mode |= OPMODE_CREDIT_STOCK;
    if (!credit(r.s.mode) && !text_of(d.x.from_acn).empty()) r.s.mode |= OPMODE_INVOICE_STOCK;
    if (!linked(r.s.mode)) return;
    // The prompt names the invoice the credit note credits: the invoice
    // number the invoice run gave the original order.
    ophead_row original{};
    ophead_x original_x{};
    std::string invoice;
    char path[512];
    if (buildpath(path, "OPFILESDD", "ophead.m")) {
        const dbi_handle headers(dbi_open(path, 0, 0, 0));
        if (headers.ok() && ophead_read(headers.get(), text_of(d.x.acn_from_order).c_str(), 0, original, original_x))
            invoice = text_of(original.reserved_354);
    }
    putfield("main", "acn_inv_prompt", fmsg("acn_inv_prompt", invoice));
}

bool dord_link_offered(const dord_run& r) {
    return credit(r.s.mode) && !r.d.existed && !linked(r.s.mode) && dord_links_in_use();
}

bool dord_link_to_invoice(dord_run& r) {
    dord_document& d = r.d;
    if (acn_from_invoice(r.header, d.header, d.x) != -1) return false;
    // The copy is of an invoiced order: the credit note is entered at '7'
    // and stays held until it is confirmed.
    d.header.status[0] = '7';
    d.header.status[1] = '\0';
    r.s.mode |= OPMODE_CREDIT_STOCK;
    putfield("main", "acn_inv_prompt", fmsg("acn_inv_prompt", text_of(d.header.reserved_354)));
    return true;
}

bool dord_link_release(dord_run& r) {
    dord_document& d = r.d;
    if (d.existed || !linked(r.s.mode)) return true;
    const int status = acn_unlink_orders(d.x);
    r.s.mode &= ~OPMODE_CREDIT_STOCK;
    if (status < 0) {
        fpopmsg("acn_unlink_failed", text_of(d.x.acn_from_order));
        return false;
    }
    return true;
}

int dord_link_copy_lines(dord_run& r) {
    dord_document& d = r.d;
    if (!linked(r.s.mode) || d.existed) return 0;
    const std::string number = text_of(d.header.order_number);
    if (acn_copy_lines(text_of(d.x.acn_from_order).c_str(), number.c_str(), "ACN", d.header, d.x) < 0)
        return errcode < 0 ? errcode : -1;
    const double value = document_value(r, number.c_str());
    if (const int status = balance_add(r, d.header, true, value); status < 0) return status;
    // From here the document counts as existing with the copied value.
    d.value_before = value;
    return 0;
}

bool dord_auto_invoice_offered(const dord_run& r) {
    return linked(r.s.mode) && using_project("DA0611", 0) != 0 && text_of(r.d.x.auto_inv_created).empty();
}

void dord_auto_invoice(dord_run& r) {
    dord_document& d = r.d;
    const auto tell = [](const std::string& text) {
        printlog(text);
        pop_a(text);
    };
    // The invoice is checked as a new one: nothing of it is in the
    // customer's balance yet.
    const double kept_before = d.value_before;
    d.value_before = 0;
    const int stop = dord_credit_check(r, true);
    d.value_before = kept_before;
    if (stop) {
        tell(fmsg("auto_credit_error", text_of(d.header.customer)));
        return;
    }
    char number[11] = "";
    ophead_x x = d.x;
    if (acn_create(d.header, x, number) != -1) {
        tell(fmsg("cr_auto_inv_failed", text_of(d.header.order_number)));
        return;
    }
    const std::string made(rtrim(number));
    std::snprintf(d.x.auto_inv_created, sizeof d.x.auto_inv_created, "%s", made.c_str());
    ophead_row invoice = d.header;
    std::snprintf(invoice.order_number, sizeof invoice.order_number, "%s", made.c_str());
    const int status = balance_add(r, invoice, false, document_value(r, made.c_str()));
    if (status < 0) fpopmsg("order_error", std::to_string(status));
    tell(fmsg("auto_inv_created", made));
}

int dord_lines_stock_update(const dord_run& r) {
    if (key_value("ST_INSTAL") == "NO") return 0;
    if (credit(r.s.mode) && key_value("OPCNSTOCK") != "YES") return 0;
    return -1;
}

int dord_lines_demand(const dord_run& r) {
    if (!credit(r.s.mode)) return -1;
    if (reclaim(r.s.mode)) return 0;
    return r.d.demand > 0 ? 1 : 0;
}
