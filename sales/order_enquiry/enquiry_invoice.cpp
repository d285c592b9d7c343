// F11 of a called enquiry: the order's invoice printed at once. The
// invoice engine does the work in its instant mode, as direct invoice
// entry uses it: it reads the header with lock, numbers the invoice,
// prints and posts it, and marks the order invoiced.
#include <cstdio>
#include <string>

#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/screen/screen.h"
#include "records/catalogue/catalogue.h"
#include "sales/invoice_run/invoice_run_program.h"
#include "sales/order_enquiry/enquiry_state.h"

namespace {

// The instant batch the enquiry invoices under; the engine accepts it
// only where OPIBATCH names it.
constexpr const char* INSTANT_BATCH = "SIINST";

}  // namespace

void openq_instant_invoice(openq_state& s) {
    const std::string order = openq_text(s.header.order_number);
    // The invoice date of the order, today's when it has none.
    std::string date = openq_text(s.header.invoice_date);
    if (date.empty()) {
        gettime();
        date = sysdate;
    }
    // A program that calls the enquiry need not be one that invoices: the
    // engine gets the real document steps and later services each time.
    opinv_engine_ready();
    {
        // The engine reads the header with lock and rewrites it: a handle
        // of its own, for update, beside the enquiry's read-only ones.
        openq_handle header;
        if (!header.open(s.header_path.c_str(), true)) {
            fpopmsg("enquiry_open_failed", s.header_path, errcode);
            return;
        }
        setapp("op", "spool_invoices", 10);
        opinv_call_engine(INSTANT_BATCH, date.c_str(), "INSTANT", order.c_str(), 0, header.get(),
                          openq_credit_note(s.header) ? "C" : "I", "");
        setapp("op", "order_enquiry", 10);
    }
    // The engine's ledger posting closes every table of the process: the
    // pages read on through tables opened again.
    openq_tables_reopen(s);
}
