#include "common/works_orders/route_load/route_load.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/record_services.h"
#include "tables/works_orders.h"
#include "tables/works_routes.h"

namespace {

constexpr int NO_ROUTE = -100;

std::string dir_of(const char* key) {
    std::string d = syskey_get(key, "00");
    while (!d.empty() && d.back() == ' ') d.pop_back();
    if (!d.empty() && d.back() != '/') d += '/';
    return d;
}

// Asks the clerk the list "list_19" titled title with the text; true on F9.
// A run without a clerk takes the default (no) and logs the question.
bool ask_take(const std::string& title, const std::string& text) {
    if (!user_present()) {
        runlog_write(title + ": " + text);
        return false;
    }
    return poplist_keys({title, text, fmsg("list_19")}, {1, 9}) == 9;
}

template <size_t N, size_t M>
void copy_text(char (&to)[N], const char (&from)[M]) {
    field_set(to, rtrim(field_text(from, M)));
}

}  // namespace

int route_load(char* route_key, bmwoh_row& header, const char* /*project*/, int route_option,
               int /*supersede_option*/) {
    app_context_scope app("wr", "route_load", 10);
    const bool alternative = route_option == -2 || route_option == -3;
    const std::string ws = dir_of("WSFILESDD");
    wsrouth_row route{};
    {
        dbi_handle headers;
        AOpen((ws + (alternative ? "wsaltrh.m" : "wsrouth.m")).c_str(), nullptr, 0, headers.out(), 0, 0);
        char key[23];
        std::snprintf(key, sizeof key, "%-22.22s", route_key);
        if (!headers.ok() || ARead(headers.get(), DBI_EQUAL, key, 1, 0, &route, sizeof route) < 0) return NO_ROUTE;
    }
    const int dp = std::atoi(std::string(field_text(header.quantity_decimals)).c_str());
    copy_text(header.specification_number, route.specification_number);
    copy_text(header.spec_revision, route.spec_revision);
    if (header.batch_quantity == 0 || header.batch_quantity == route.batch_quantity) {
        header.batch_quantity = route.batch_quantity;
    } else {
        char old_q[32], new_q[32];
        std::snprintf(old_q, sizeof old_q, "%20.*f", dp, header.batch_quantity);
        std::snprintf(new_q, sizeof new_q, "%20.*f", dp, route.batch_quantity);
        if (ask_take(fmsg("update_batch"), fmsg("old_new_size", trim(old_q), trim(new_q))))
            header.batch_quantity = route.batch_quantity;
    }
    const char order_mode = header.batch_mode[0] ? header.batch_mode[0] : ' ';
    const char route_mode = route.batch_mode[0] ? route.batch_mode[0] : ' ';
    if (order_mode == ' ') {
        header.batch_mode[0] = route_mode;
    } else if (order_mode != route_mode) {
        char k1[8], k2[8];
        std::snprintf(k1, sizeof k1, "mode_%c", order_mode);
        std::snprintf(k2, sizeof k2, "mode_%c", route_mode);
        if (ask_take(fmsg("update_batch_mode"), fmsg("old_new_mode", fmsg(k1), fmsg(k2))))
            header.batch_mode[0] = route_mode;
    }

    dbi_handle details, operations;
    AOpen((ws + (alternative ? "wsaltrd.m" : "wsroutd.m")).c_str(), nullptr, 0, details.out(), 0, 0);
    if (AOpen((ws + "wswop.m").c_str(), nullptr, 1, operations.out(), 1, 0) < 0) return errcode;
    double carried_loss = 0;
    double last_quantity = header.quantity_required;
    int sequence = 0;
    int count = 0;
    char last_op[8] = "";
    wsroutd_row op{};
    char key[32];
    std::snprintf(key, sizeof key, "%-22.22s", route_key);
    if (details.ok()) ARead(details.get(), DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (details.ok() && ARead(details.get(), DBI_NEXT, key, 1, 0, &op, sizeof op) >= 0 &&
           std::memcmp(op.route_key, route_key, 22) == 0) {
        wswop_row w{};
        char op_key[16];
        std::snprintf(op_key, sizeof op_key, "%-10.10s%.3s%c", header.order_number, op.operation, op.kind ? op.kind : ' ');
        field_set(w.op_key, op_key);
        copy_text(w.op_type, op.op_type);
        copy_text(w.mc_type, op.mc_type);
        copy_text(w.mc_code, op.mc_code);
        copy_text(w.setup_type, op.setup_type);
        copy_text(w.setup_code, op.setup_code);
        copy_text(w.run_type, op.run_type);
        copy_text(w.run_code, op.run_code);
        copy_text(w.subcontract, op.subcontract);
        copy_text(w.description, op.description);
        w.setup_minutes = op.setup_minutes;
        w.run_minutes = op.run_minutes;
        w.delay_minutes = op.delay_minutes;
        w.run_quantity = op.run_quantity;
        w.loss_percent = op.loss_percent;
        w.delay_percent = op.delay_percent;
        w.overhead_percent = op.overhead_percent;
        w.sequence = sequence++;
        w.start_day = w.end_day = w.day_3 = w.day_4 = -1;
        if (w.mc_type[0] == 'M') copy_text(w.machine_code, op.mc_code);
        if (w.setup_type[0] == 'O') copy_text(w.setup_operator, op.setup_code);
        if (w.run_type[0] == 'O') copy_text(w.run_operator, op.run_code);
        if (op.kind == ' ' || op.kind == '\0') {
            w.quantity = header.quantity_required - carried_loss;
            carried_loss = pellround(carried_loss + w.quantity * op.loss_percent / 100, dp);
            last_quantity = w.quantity;
        } else {
            w.quantity = last_quantity;
        }
        const int written = AWrite(operations.get(), &w, sizeof w, 0);
        if (written < 0) return written;
        ++count;
        std::snprintf(last_op, sizeof last_op, "%.3s ", op.operation);
    }
    header.operation_count = count;
    field_set(header.text_410, "    ");
    field_set(header.text_416, last_op);
    return 0;
}
