/*
 * Lists a batch of invoices by walking the open table in key order from the padded batch key until
 * a row of another batch appears. Every row prints its filled analysis lines, but an invoice line
 * appears only when the invoice number changes. Foreign decimals are looked up on a change of
 * currency and carried over to the rows that follow. The line printers write to the current spool
 * and form, so the job must be open first.
 */
#include "common/ledgers/batches/inv_batch_print.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currencies.h"
#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/appctx.h"
#include "records/access/record_access.h"

namespace {

template <size_t N>
std::string text(const char (&field)[N]) {
    return std::string(rtrim(field_text(field, N)));
}

// A negative count becomes 0, because printf would take it as omitted and print six decimals.
// Amounts are left-aligned and padded to 15 characters.
std::string money(double value, int decimals) {
    char out[64];
    std::snprintf(out, sizeof out, "%-15.*f", decimals < 0 ? 0 : decimals, value);
    return out;
}

}  // namespace

void sl_inv_batch_line1(const sl_invoice_row& inv, int decimals, int foreign_decimals) {
    // The discount takes the foreign decimals: 1.5 with three decimals prints as 1.500.
    printfld("detail_line1", "customer_no", text(inv.customer), "invoice_no", text(inv.invoice_no), "ref_no",
             text(inv.ref_no), "invoice_date", text(inv.invoice_date), "due_date", text(inv.due_date), "amount",
             money(inv.amount, decimals), "discount", money(inv.discount, foreign_decimals), "sett_disc_date",
             text(inv.sett_disc_date), "currency", text(inv.currency), "cust_name", text(inv.customer_name),
             "foreign_amount", money(inv.foreign_amount, foreign_decimals));
}

void sl_inv_batch_line2(const sl_invoice_row& inv, int decimals, int foreign_decimals) {
    for (int i = 0; i < 10; ++i) {
        // A blank code skips this line only; filled lines after it still print.
        if (text(inv.nl_code[i]).empty()) continue;
        // The code is printed in two fields of two characters.
        const std::string vat(field_text(inv.vat_code[i], sizeof inv.vat_code[i]));
        // S20 is split into S2 and 0.
        printfld("detail_line2", "goods_vat", text(inv.goods_vat[i]), "vat_code", vat.substr(0, 2), "vat_code2",
                 vat.size() > 2 ? vat.substr(2) : "", "nl_code", text(inv.nl_code[i]), "nl_desc",
                 text(inv.nl_desc[i]), "value", money(inv.value[i], decimals), "foreign_value",
                 money(inv.foreign_value[i], foreign_decimals), "expense_code", text(inv.expense_code[i]),
                 "job_code", text(inv.job_code[i]));
    }
}

int sl_inv_batch_print(int invoices, int currencies, const char* batch, int decimals) {
    // Paired with restapp on both ways out.
    saveapp();
    setapp("sl", "sl_inv_batch_print", 10);
    if (spoolopn(4, getprog()) < 0) {
        restapp();
        return -1;
    }
    useprint("batch_print");
    char wanted[7] = {};
    // The padding makes SI000 differ from SI0001 in the six-byte comparison below; null counts as
    // blank.
    std::snprintf(wanted, sizeof wanted, "%-6.6s", batch ? batch : "");
    printfld("header_1", "batch_no", std::string(rtrim(std::string_view(wanted))));

    char key[RECORD_KEY_MAX + 1] = {};
    std::memcpy(key, wanted, 6);
    // Sets the starting point: the status is ignored and no row is taken.
    ARead(invoices, DBI_EQUAL, key, 1, 0, nullptr, 0);
    sl_invoice_row row{};
    std::string invoice_no;
    std::string currency;
    bool first = true;
    int foreign_decimals = decimals;
    int printed = 0;
    while (ARead(invoices, DBI_NEXT, key, 1, 0, &row, sizeof row) >= 0 && std::memcmp(row.batch, wanted, 6) == 0) {
        const std::string code = text(row.currency);
        if (first || code != currency) {
            currency = code;
            char c[4] = {};
            std::snprintf(c, sizeof c, "%s", code.c_str());
            foreign_decimals = code.empty() ? decimals : currency_decimals(currencies, c);
        }
        const std::string number(field_text(row.invoice_no, sizeof row.invoice_no));
        // Rows /001 and /002 of invoice 501 share one line. The flag covers a blank first number,
        // which would equal the empty start value.
        if (first || number != invoice_no) sl_inv_batch_line1(row, decimals, foreign_decimals);
        invoice_no = number;
        first = false;
        sl_inv_batch_line2(row, decimals, foreign_decimals);
        ++printed;
    }
    endprint("batch_print");
    spoolcl();
    restapp();
    return printed;
}
