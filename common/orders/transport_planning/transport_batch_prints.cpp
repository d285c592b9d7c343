// The prints of transport-plan batches (the list of all batches, the
// members of one batch with their quantities) and the batch information
// line a build leaves on the system log.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/orders/transport_planning/transport_batches.h"
#include "common/orders/transport_planning/transport_weights.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/print/print.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "tables/sales_document_print.h"
#include "tables/transport_planning.h"

namespace {

// Prints two lists of transport-plan batches and writes one log line for a build. Both lists open
// the spool first and stop with a message when that fails. Otherwise they name a print form, fill
// it line by line, end the form and close the spool, in that order. Their rows come from
// tplan_batch_members, and rows with action 'D' are left out, so counts and totals cover live
// members only. The log line follows the same pattern between sysopen and sysclose.
constexpr int PROGRAM_PRINT = 4;
constexpr int READ_SLOT = 1;

std::string text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// Right-aligns the value in 12 characters with two decimals: 1234.5 becomes five blanks and
// "1234.50". A longer number widens the text, up to the 31 characters the buffer holds.
std::string amount(double value) {
    char out[32];
    std::snprintf(out, sizeof out, "%12.2f", value);
    return out;
}

bool open_spool() {
    if (splopen(PROGRAM_PRINT, getprog()) == 0) return true;
    fpopmsg("cannot_open_spool");
    return false;
}

// The heading text of a product-type slot: the message of the type that
// holds it, at most 15 characters; "" for a slot no type holds.
std::string slot_heading(int slot) {
    for (const char* type : {"WEIGHT", "VOLUME"})
        if (tplan_prodtype_index(type) == slot) return fmsg(type).substr(0, 15);
    return "";
}

// A negative index means the type holds no slot. The batch print fills its second quantity column
// only when both types have one.
bool both_types() { return tplan_prodtype_index("WEIGHT") >= 0 && tplan_prodtype_index("VOLUME") >= 0; }

}  // namespace

void tplan_print_all_batches() {
    if (!open_spool()) return;
    useprint("print_all_batches");
    printfld("header");
    char key[RECORD_KEY_MAX + 1] = {};
    tpexpb_row batch{};
    // The 'F' read starts the walk along key 1 and the 'N' reads carry it on through the same key
    // buffer. A return of 0 ends it, so an empty file prints the header alone.
    for (bool ok = FileRead(TPBATCH_FILE, READ_SLOT, 'F', 1, key, 0, &batch, 0) != 0; ok;
         ok = FileRead(TPBATCH_FILE, READ_SLOT, 'N', 1, key, 0, &batch, 0) != 0) {
        const std::string number = text(batch.batch_number, sizeof batch.batch_number);
        int live = 0;
        for (const optrnsd_row& r : tplan_batch_members(number.c_str()))
            if (r.action[0] != 'D') ++live;
        printfld("detail_line", "batch_number", number, "batch_status", tplan_status_text(batch.status[0]),
                 "no_in_batch", live);
    }
    endprint("print_all_batches");
    spoolcl();
}

void tplan_print_batch(const tpexpb_row& batch, int mode, bool marks, const tplan_run_list* run_list) {
    // The members are put in order-line key order in memory: nothing is
    // left behind when the spooler cannot be opened.
    if (!open_spool()) return;
    const std::string number = text(batch.batch_number, sizeof batch.batch_number);
    const bool two = both_types();
    useprint("print_batch");
    printfld("header", "batch_number", number, "batch_status", tplan_status_text(batch.status[0]), "prod1_prompt",
             slot_heading(0), "prod2_prompt", two ? slot_heading(1) : std::string());
    std::vector<optrnsd_row> rows;
    for (const optrnsd_row& r : tplan_batch_members(number.c_str()))
        if (r.action[0] != 'D') rows.push_back(r);
    // The compare covers the full 14 bytes of the key, and the stable sort leaves rows with equal
    // keys in the order tplan_batch_members gave them.
    std::stable_sort(rows.begin(), rows.end(), [](const optrnsd_row& a, const optrnsd_row& b) {
        return std::memcmp(a.trans_key, b.trans_key, 14) < 0;
    });
    double total0 = 0;
    double total1 = 0;
    int count = 0;
    const std::string added = fmsg("added_this_run");
    for (const optrnsd_row& r : rows) {
        const std::string key(field_text(r.trans_key, 14));
        const double q0 = tplan_detail_quantity(r, 0);
        const double q1 = tplan_detail_quantity(r, 1);
        // Rows of a new batch (mode -1) stay unmarked, since there each row is new. The key must
        // match the 14-character form that put_detail stores in the run list.
        const bool is_new = marks && mode == 0 && run_list && run_list->count(key) > 0;
        const long arrival = r.arrival_date;
        printfld("detail_line", "order_key", key, "batch_key", std::string(field_text(r.batch_number, 19)),
                 "trans_plan_date", datconv(arrival), "arrival_time", text(r.arrival_time, sizeof r.arrival_time),
                 "product1_qty", amount(q0), "product2_qty", two ? amount(q1) : std::string(), "new_this_time",
                 is_new ? added : std::string());
        // The totals add the unrounded quantities, so they can differ from the sum of the printed
        // ones: three rows of 0.004 print as 0.00 each but total 0.01.
        total0 += q0;
        total1 += q1;
        ++count;
    }
    printfld("total_line", "prod1_total", amount(total0), "prod2_total", two ? amount(total1) : std::string(), "count",
             count);
    endprint("print_batch");
    spoolcl();
}

void tplan_log_batch_info(const tpexpb_row& batch, int orders, double total0, double total1) {
    gettime();
    char t0[32];
    char t1[32];
    std::snprintf(t0, sizeof t0, "%.2f", total0);
    std::snprintf(t1, sizeof t1, "%.2f", total1);
    char n[16];
    std::snprintf(n, sizeof n, "%d", orders);
    sysopen();
    useprint("system_log2");
    printfld("batch_info", "date", std::string(sysdate), "time", std::string(systime), "who", ch_getuser(),
             "batch_number", text(batch.batch_number, sizeof batch.batch_number), "number_of_orders", std::string(n),
             "total_prodqty1", std::string(t0), "total_prodqty2", std::string(t1));
    endprint("system_log2");
    sysclose();
}
