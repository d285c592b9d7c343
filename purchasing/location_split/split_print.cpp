// The printed split (F10 on the split screen).
#include <cstdio>
#include <string>

#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/print/print.h"
#include "platform/screen/input.h"
#include "purchasing/location_split/split_internal.h"

// Prints the list it is given through one spool: a header with the entered total, one line per
// location, and the totals at the end. Outstanding is ordered less received, or less invoiced for
// an invoice; amounts being entered are not taken off. Without a spool it returns with nothing
// printed.
void poxloc_print(const poxloc_context& ctx, const std::vector<poxloc_entry>& list) {
    gettime();
    const std::string date = sysdate;
    const std::string time = systime;
    const int spool = spoolopn(2, getprog());
    if (spool < 0) return;
    fkeys(fmsg("printing_in_progress"));
    useprint("quantities_print");
    const bool invoice = ctx.type == 'I';
    double entered = 0, ordered = 0, open = 0, done = 0;
    // Summed in a loop of its own because the header shows this total before the first location
    // line goes out.
    for (const poxloc_entry& e : list) entered += e.entered;
    printfld("header", "date", date, "time", time, "print_type", fmsg(invoice ? "invoice" : "receipt"), "product",
             ctx.product, "warehouse", ctx.warehouse, "prod_desc", ctx.description, "value_entered",
             poxloc_amount(entered, ctx.decimals));
    printfld("subheader", "val_type", fmsg(invoice ? "invoiced" : "received"));
    for (const poxloc_entry& e : list) {
        const double d = invoice ? e.invoiced : e.received;
        ordered += e.ordered;
        done += d;
        // Keeps its sign, so a location with 3 ordered and 4 received takes 1 off the outstanding
        // total, which thus equals total ordered less total done.
        open += e.ordered - d;
        printfld("data_line", "location", e.location, "val_ordered", poxloc_amount(e.ordered, ctx.decimals),
                 "val_rec_or_inv", poxloc_amount(d, ctx.decimals), "val_outstanding", poxloc_amount(e.ordered - d, ctx.decimals));
    }
    printfld("end", "total_ord_value", poxloc_amount(ordered, ctx.decimals), "total_out_value", poxloc_amount(open, ctx.decimals),
             "total_rec_inv_val", poxloc_amount(done, ctx.decimals));
    fkeys("");
    // The layout ends before its spool closes.
    endprint("quantities_print");
    spoolcl(spool);
}
