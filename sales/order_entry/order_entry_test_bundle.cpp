// The vestrad bundle with a line entry of the tests: it writes what the
// order context hands over (order, mode, customer-changed switch, and the
// balance of every customer as line entry finds it) to the file named by
// OPORD_LINES_LOG, one pass a line, and enters no lines.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/order_records/order_records.h"
#include "common/startup/startup.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "sales/order_entry/order_entry.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"

namespace {

int logging_line_entry(order_entry_context* c, int demand_flag) {
    const char* path = std::getenv("OPORD_LINES_LOG");
    if (!path) return 0;
    FILE* f = std::fopen(path, "a");
    if (!f) return 0;
    std::fprintf(f, "order=%s mode=%d demand=%d changed=%d status=%s customer=%s", 
                 std::string(rtrim(field_text(c->header->order_number, 10))).c_str(), c->mode, demand_flag,
                 c->customer_changed, std::string(field_text(c->header->status, 1)).c_str(),
                 std::string(rtrim(field_text(c->header->customer, 8))).c_str());
    slcust_row row{};
    char key[16] = "";
    for (int mode = DBI_FIRST; ARead(c->handles->customer, mode, key, 1, 0, &row, sizeof row) >= 0; mode = DBI_NEXT)
        std::fprintf(f, " %s:%.2f", std::string(rtrim(field_text(row.customer, 8))).c_str(), row.balance);
    std::fprintf(f, "\n");
    std::fclose(f);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    opord_set_line_entry(logging_line_entry);
    return bundle_main(argc, argv);
}
