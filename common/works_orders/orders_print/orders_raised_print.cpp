/*
 * Prints the list of purchase order lines, requisition lines and works orders raised by a run, on
 * one spool at a time. The open creates the spool and its heading and sets the line count to 0,
 * each line call prints a row and raises the count, and the close prints the count and ends the
 * spool. The spool handle and the count are kept here between the calls, so the calls must come in
 * that order; lines sent while no spool is open are dropped. Each of the three calls selects this
 * print's application for its texts and gives the caller's back on return.
 */
#include "common/works_orders/orders_print/orders_raised_print.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/appctx.h"
#include "records/services/company_address.h"
#include "tables/purchase_orders.h"
#include "tables/requisition_headers.h"
#include "tables/requisitions.h"
#include "tables/works_orders.h"

namespace {

// One print at a time per program: its spool and the lines printed on it.
int print_spool = -1;
// Set to 0 by the open and not by the close, so a failed open leaves it at 0 too.
int print_count = 0;

std::string text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// A quantity with the row's own decimals (a text field read as a number).
std::string quantity(double q, const char* decimals, size_t width) {
    // The decimals come from a text field: "1" prints 5 as "5.0". A blank field reads as 0, and a
    // value outside 0 to 9 is also taken as 0. The number is left-aligned in 20 and then trimmed.
    const int dp = std::atoi(std::string(field_text(decimals, width)).c_str());
    char out[64];
    std::snprintf(out, sizeof out, "%-20.*f", dp < 0 || dp > 9 ? 0 : dp, q);
    return std::string(rtrim(out));
}

// The header of a line's order or requisition (its number "%-10.10s"),
// read from table of the purchase directory; false when it is not on
// file.
template <class Row>
bool purchase_header(const char* table, const char* number, size_t width, Row& head) {
    // The table is looked for in the directory of POFILESDD. Head is filled only by a successful
    // read, so callers must test the answer before using it.
    char path[256] = {};
    buildpath(path, "POFILESDD", table);
    const errcode_kept kept;
    const dbi_handle h(dbi_open(path, 0, 0, 0));
    char key[16];
    // The key is padded to its full 10 characters, because the read asks for an exact match.
    std::snprintf(key, sizeof key, "%-10.10s", std::string(field_text(number, width)).c_str());
    return h.ok() && dbi_read(h.get(), DBI_EQUAL, key, 1, 0, &head, sizeof head) >= 0;
}

// The date a purchase order was entered ("" when its header is not on
// file): the date its lines were raised on.
std::string order_entered(const podet_row& line) {
    pohead_row head{};
    if (!purchase_header("pohead.m", line.order_no, sizeof line.order_no, head)) return "";
    return text(head.order_date, sizeof head.order_date);
}

// The date a requisition was entered ("" when its header is not on file).
std::string requisition_entered(const poreqd_row& line) {
    poreq_row head{};
    if (!purchase_header("poreq.m", line.requisition_number, sizeof line.requisition_number, head)) return "";
    // A creation day of 0 or less means no date and prints as blank instead of being converted.
    return head.create_date > 0 ? datconv(head.create_date) : std::string();
}

// Selects the caller's application of module "mr" when the scope ends.
struct back_to_caller {
    const char* application;
    // Runs on each way out of the function that declares it, including the early returns. It has
    // to be declared before the setapp that selects this print. A null application is passed on as
    // an empty name.
    ~back_to_caller() { setapp("mr", application ? application : "", 10); }
};

}  // namespace

const char* mr_action_text(char letter) {
    switch (letter) {
        case 'B': return "DELAY";
        case 'C': return "CANCEL";
        case 'D': return "DECREASE";
        case 'F': return "EXPEDITE";
        case 'N': return "NEW";
        case 'U': return "UPLIFT";
        default: return "";
    }
}

int mr_orders_print_open(int* spool, const char* application) {
    back_to_caller back{application};
    setapp("mr", "mr_order_print", 10);
    const int handle = spoolopn(4, getprog());
    // The handle is passed on even when it is negative. The caller must keep the returned status
    // as well, because the close takes both.
    if (spool) *spool = handle;
    print_count = 0;
    if (handle < 0) {
        // Forgets any earlier spool, so that after a failed open the line calls print nothing and
        // still answer 0.
        print_spool = -1;
        return -1;
    }
    print_spool = handle;
    useprint("print_form", handle);
    printspc(fmsg("orders_raised"));
    print_clear_fields();
    usefield_text(1, "company", 1, company_address_lines()[0]);
    printhdx("order_header", 1);
    print_clear_fields();
    return 0;
}

int mr_order_print_line(int kind, const void* works_order, const void* po_line, const char* application,
                        const char* action, const void* requisition_line) {
    // Comes before the test for an open spool, so a wrong kind ends the program even when nothing
    // would be printed.
    if (kind != 'P' && kind != 'Q' && kind != 'W') aborterr(fmsg("bad_order_type"));
    if (print_spool < 0) return 0;
    back_to_caller back{application};
    setapp("mr", "mr_order_print", 10);
    const std::string act(action && *action ? mr_action_text(action[0]) : "");
    // Only the row that belongs to the kind is read; the pointers for the other two may be null.
    // The row for the kind itself must be given, as it is not tested.
    if (kind == 'P') {
        // The quantity in the line's own unit, the one printed beside it.
        const auto& l = *static_cast<const podet_row*>(po_line);
        printfld("order_line", "order_type", fmsg("purchase_order"), "order",
                 text(l.order_no, sizeof l.order_no) + text(l.order_line_no, sizeof l.order_line_no), "warehouse",
                 text(l.warehouse, sizeof l.warehouse), "product", text(l.product, sizeof l.product), "description",
                 text(l.description, sizeof l.description), "quantity",
                 quantity(l.tran_order_qty, l.trans_unit_dp, sizeof l.trans_unit_dp), "units",
                 text(l.unit_code, sizeof l.unit_code), "order_date", order_entered(l), "due_date",
                 text(l.date_required, sizeof l.date_required), "action", act);
    } else if (kind == 'Q') {
        const auto& l = *static_cast<const poreqd_row*>(requisition_line);
        printfld("order_line", "order_type", fmsg("requisition"), "order",
                 text(l.requisition_number, sizeof l.requisition_number) + text(l.line_number, sizeof l.line_number),
                 "warehouse", text(l.warehouse, sizeof l.warehouse), "product",
                 text(l.product_code, sizeof l.product_code), "description", text(l.description, sizeof l.description),
                 "quantity", quantity(l.quantity, l.qtydp, sizeof l.qtydp), "units",
                 text(l.unit_code, sizeof l.unit_code), "order_date", requisition_entered(l), "due_date",
                 l.date_required > 0 ? datconv(l.date_required) : std::string(), "action", act);
    } else {
        // A works order carries its own entry date as text, so no header has to be looked up as
        // for the other two kinds.
        const auto& h = *static_cast<const bmwoh_row*>(works_order);
        printfld("order_line", "order_type", fmsg("works_order"), "order", text(h.order_number, sizeof h.order_number),
                 "warehouse", text(h.warehouse, sizeof h.warehouse), "product", text(h.product, sizeof h.product),
                 "description", text(h.description, sizeof h.description), "quantity",
                 quantity(h.quantity_required, h.quantity_decimals, sizeof h.quantity_decimals), "units",
                 text(h.units, sizeof h.units), "order_date", text(h.date_entered, sizeof h.date_entered),
                 "due_date", text(h.date_required, sizeof h.date_required), "action", act);
    }
    ++print_count;
    return 0;
}

int mr_orders_print_close(int spool, int status, const char* application) {
    back_to_caller back{application};
    setapp("mr", "mr_order_print", 10);
    // After a failed open there is no spool to finish, so neither the count nor the end of the
    // form is printed.
    if (status < 0 || spool < 0) {
        print_spool = -1;
        return 0;
    }
    printfld("print_end", "orders_raised", print_count);
    endprint("print_form");
    spoolcl(spool);
    // From here on line calls do nothing until the next open.
    print_spool = -1;
    return 0;
}
