// The vestrad bundle whose line steps are those of the tests: one step for
// every kind writes what it was handed (order, mode, caller switch,
// customer-changed switch, row, kind, line) to the file named by
// OPORD_LINES_LOG, one line a step, stores a new line under the next line
// number as the completion would (an amended one is rewritten), and
// finishes the line. Its picking list logs each call to OPORD_PICK_LOG, its
// invoice engine (direct invoice entry's F10) and
// EC trade, transport planning and original-orders calls to OPORD_EC_LOG.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/orders/order_records/order_records.h"
#include "common/orders/sales_orders/sales_orders.h"
#include "common/orders/order_stock/line_work.h"
#include "common/screens/startup/startup.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "sales/line_entry/line_entry.h"
#include "sales/line_screen/line_screen.h"
#include "sales/order_entry/order_entry_internal.h"
#include "sales/order_entry/pick_option.h"
#include "sales/invoice_run/invoice_run_program.h"
#include "tables/original_orders.h"
#include "tables/sales_orders.h"

namespace {

int logging_step(order_entry_context& c, line_entry_work& work, product_work& product) {
    if (const char* path = std::getenv("OPORD_LINES_LOG")) {
        if (FILE* f = std::fopen(path, "a")) {
            std::fprintf(f, "order=%s mode=%d caller=%d changed=%d row=%d page=%d kind=%d product=%s\n",
                         std::string(rtrim(field_text(c.header->order_number, 10))).c_str(), c.mode,
                         work.caller_switch, c.customer_changed, work.current_row, work.page, product.kind,
                         std::string(rtrim(field_text(work.line.product))).c_str());
            std::fclose(f);
        }
    }
    if (work.read_row == 0) {
        const int number = work.last_line + 1;
        char key[OPDET_KEY_SIZE];
        if (order_line_key(key, std::string(rtrim(field_text(c.header->order_number, 10))).c_str(), number) != 0)
            return STEP_BACK_TO_DETAILS;
        std::memcpy(work.line.line_key, key, 14);
        if (!opdet_write(c.handles->line, work.line, work.line_x)) return STEP_BACK_TO_DETAILS;
        work.last_line = number;
        std::snprintf(work.line_key, sizeof work.line_key, "%s", key);
        oi_row_key_slot(work.current_row, key, ROW_SLOT_PUT);
    } else if (!opdet_rewrite(c.handles->line, work.line, work.line_x)) {
        return STEP_BACK_TO_DETAILS;
    }
    return STEP_FINISHED;
}

const line_step_row steps[] = {
    {logging_step, logging_step, logging_step, logging_step, logging_step},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};
const line_step_tables tables{steps, steps, steps};

// The picking list of finishing: writes the call (caller, order, whether
// the clerk chose it from the instant despatch-note menu) to the file
// named by OPORD_PICK_LOG; with OPORD_PICK_STATUS it gives the order that
// status in a transaction of its own, as a picking list does. Answers done.
int logging_picking(const char* caller, const char* order, int header_handle, int, int, int, int) {
    if (const char* path = std::getenv("OPORD_PICK_LOG")) {
        if (FILE* f = std::fopen(path, "a")) {
            std::fprintf(f, "caller=%s order=%.10s option=%d\n", caller, order, opord_pick_option_set() ? 1 : 0);
            std::fclose(f);
        }
    }
    if (const char* status = std::getenv("OPORD_PICK_STATUS")) {
        dbi_transaction txn;
        ophead_row h{};
        ophead_x x{};
        const std::string number = std::string(rtrim(std::string_view(order).substr(0, 10)));
        if (ophead_read(header_handle, number.c_str(), 1, h, x)) {
            h.status[0] = status[0];
            if (ophead_rewrite(header_handle, h, x)) txn.commit();
        }
        dbi_unlock(header_handle, 0);
    }
    return 0;
}

// The EC trade calls: each call is written to the file named by
// OPORD_EC_LOG.
void log_ec(const std::string& text) {
    if (const char* path = std::getenv("OPORD_EC_LOG")) {
        if (FILE* f = std::fopen(path, "a")) {
            std::fprintf(f, "%s\n", text.c_str());
            std::fclose(f);
        }
    }
}
int logging_ec_head(const char* order, const char* customer, const char* statement, int kind, int mode) {
    log_ec("head order=" + std::string(order) + " customer=" + customer + " statement=" + statement +
           " kind=" + std::to_string(kind) + " mode=" + std::to_string(mode));
    return -1;
}
int logging_ec_delete(const char* order, int kind) {
    log_ec("delete order=" + std::string(order) + " kind=" + std::to_string(kind));
    return -1;
}
const opord_ec_services ec_services{logging_ec_head, logging_ec_delete};
// The EC statistics of a line made from another (a conversion, a back
// order): written to OPORD_EC_LOG and kept.
int logging_ec_line_stats(const char* source_key, const opdet_row* line, const ophead_row*, const decimals_block*,
                          int move) {
    log_ec("line stats source=" + std::string(source_key ? source_key : "") +
           " line=" + std::string(rtrim(field_text(line->line_key))) + " move=" + std::to_string(move));
    return 1;
}

// The transport planning calls: each is written to OPORD_EC_LOG too; a
// plan is in progress when OPORD_TPLAN_BUSY is set.
int tplan_in_progress(const char* order, char level, int lines) {
    log_ec("tplan busy order=" + std::string(order) + " level=" + level + " lines=" + std::to_string(lines));
    return std::getenv("OPORD_TPLAN_BUSY") ? 1 : 0;
}
int tplan_order_changed(const ophead_row* header, ophead_x*, char level) {
    log_ec("tplan changed order=" + std::string(rtrim(field_text(header->order_number, 10))) + " was=" + level);
    return 1;
}
int tplan_details(const char* order, ophead_x*) {
    log_ec("tplan details order=" + std::string(order));
    return 1;
}
int tplan_update(const ophead_row* header, ophead_x*, char) {
    log_ec("tplan update order=" + std::string(rtrim(field_text(header->order_number, 10))));
    return 1;
}
int tplan_lines(const char* customer, const char* order) {
    log_ec("tplan lines order=" + std::string(order) + " customer=" + customer);
    return 1;
}
const opord_tplan_services tplan_services{tplan_in_progress, tplan_order_changed, tplan_details, tplan_update,
                                          tplan_lines};

// The original line of the first line of order in the original-order
// records that order entry opened ("closed" when it gave no table, "none"
// when the order has no record).
std::string original_record(int handle, const std::string& order) {
    if (handle <= 0) return "closed";
    char key[OPDET_KEY_SIZE];
    std::snprintf(key, sizeof key, "%-10.10s", order.c_str());
    oporigx_row row{};
    // The number alone stands before its lines' keys.
    if (ARead(handle, DBI_EQUAL, key, 1, 0, &row, sizeof row) < 0 &&
        (ARead(handle, DBI_NEXT, key, 1, 0, &row, sizeof row) < 0 || std::strncmp(row.line_key, key, 10) != 0))
        return "none";
    return std::string(rtrim(field_text(row.original_key)));
}

// The original-orders call: OPORD_ORIGINAL "FROM=TO" makes order FROM a
// part of original order TO; every call is written to OPORD_EC_LOG with
// the original line of the order's first line record.
int original_resolve(int handle, char* number, int) {
    const std::string typed(rtrim(std::string_view(number, 10)));
    log_ec("original order=" + typed + " record=" + original_record(handle, typed));
    const char* map = std::getenv("OPORD_ORIGINAL");
    if (!map) return 0;
    const std::string m(map);
    const size_t eq = m.find('=');
    if (eq == std::string::npos || m.substr(0, eq) != typed) return 0;
    std::snprintf(number, 11, "%-10.10s", m.substr(eq + 1).c_str());
    return -1;
}
const opord_original_services original_services{original_resolve};

// The invoice engine of direct invoice entry: each call is written to
// OPORD_EC_LOG; the result is OPORD_ENGINE_RESULT (0 when not set).
int logging_engine(const char* batch, const char* document_date, const char* mode, const char* selection,
                   double rate, int, const char* run_option, const char* vat_option) {
    char rate_text[32];
    std::snprintf(rate_text, sizeof rate_text, "%g", rate);
    log_ec("engine batch=\"" + std::string(batch) + "\" date=" + document_date + " mode=" + mode + " number=" +
           std::string(rtrim(selection)) + " rate=" + rate_text + " kind=" + run_option + " option=" + vat_option);
    const char* result = std::getenv("OPORD_ENGINE_RESULT");
    return result ? std::atoi(result) : 0;
}

}  // namespace

int main(int argc, char** argv) {
    opinv_set_engine(logging_engine);
    opdet_set_step_tables(&tables);
    opord_set_picking(logging_picking);
    opord_set_ec_services(&ec_services);
    op_set_ec_line_stats(logging_ec_line_stats);
    opord_set_tplan_services(&tplan_services);
    opord_set_original_services(&original_services);
    return bundle_main(argc, argv);
}
