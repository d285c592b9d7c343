/*
 * Adds up a product's queue layers, compares the sum with the units on its stock record and
 * reports a difference. st_queue_validate reads the environment variable, saves errcode and sets
 * the application context; check then does the reading, the messages and the writing. Messages
 * pass through tell, and a finding is collected in a discrepancy before append_block writes it.
 * stintval_project_setup stands apart from this path and only calls the setters it is given.
 */
#include "common/stock/stock_trace/stock_trace.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/stock/stock_settings/stock_settings.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "platform/screen/appctx.h"
#include "platform/screen/popups.h"
#include "records/catalogue/system_keys.h"
#include "records/services/dir_table.h"
#include "tables/stock.h"
#include "tables/stock_queue.h"

namespace {

// One finding, as the trace file shows it.
struct discrepancy {
    std::string program;
    std::string transaction;
    std::string date;
    std::string time;
    std::string user;
    std::string stock_key;
    // A flag, not a count: it becomes 1 with the first layer read and picks the closing line of
    // the block.
    int queue_found = 0;
    double queue_free = 0;
    double stock_free = 0;
    double queue_qty = 0;
    double stock_qty = 0;
};

const char* transaction_text(char movement) {
    switch (movement) {
        case 'A': return "Adjustment";
        case 'C': return "Customer return";
        case 'G': return "Goods received";
        case 'I':
        case 'J': return "Goods issued";
        case 'P': return "Production receipt";
        case 'W': return "Warehouse transfer";
        // An unlisted letter changes only this text; the comparison still runs and a finding is
        // still written.
        default: return "Unknown transaction";
    }
}

// A message to the clerk, or to the run log in a run without pop-ups.
template <class... A>
void tell(const char* key, const A&... args) {
    if (st_settings().run_mode >= 2) printlog(fmsg(key, args...));
    else fpopmsg(key, args...);
}

// Appends the finding's block to the trace file; false when the file can
// be neither opened for appending nor created.
bool append_block(const char* path, const discrepancy& d) {
    FILE* f = std::fopen(path, "a");
    if (!f) return false;
    // %f prints six decimals, so a finding can show two equal quantities: 0.1 + 0.2 against 0.3
    // prints 0.300000 twice.
    std::fprintf(f,
                 "%-20s: %s\n%-20s: %s\n%-20s: %s, %s\n%-20s: %s\n%-20s: %s\n%-20s: %f\n%-20s: %f\n%-20s: %f\n"
                 "%-20s: %f\n%s\n#\n",
                 "Program", d.program.c_str(), "Transaction", d.transaction.c_str(), "At", d.date.c_str(),
                 d.time.c_str(), "User", d.user.c_str(), "Stock key", d.stock_key.c_str(), "Queue free",
                 d.queue_free, "Stock free", d.stock_free, "Queue quantity", d.queue_qty, "Stock quantity",
                 d.stock_qty, d.queue_found ? "Queue records exist" : "* No queue records exist *");
    // Buffered text may reach the disk only here, so a failed close also counts as a block not
    // written.
    return std::fclose(f) == 0;
}

void check(const char* path, const char* stock_key, char movement) {
    if (rtrim(syskey_get("STLIFOFIFO", "10")).empty()) return;
    if (!stock_key || rtrim(field_text(stock_key, 22)).empty()) return;

    char key[32] = {};
    std::snprintf(key, sizeof key, "%-22.22s", stock_key);
    dir_table queue("STFILESDD", "stque.m", 0, 0);
    if (!queue.ok()) {
        tell("open_failed", "stque.m");
        return;
    }
    dir_table stock("STFILESDD", "stock.m", 0, 0);
    if (!stock.ok()) {
        tell("open_failed", "stock.m");
        return;
    }
    stock_row record{};
    if (dbi_read(stock.handle, DBI_EQUAL, key, 1, 0, &record, sizeof record) < 0) {
        tell("stock_error", key);
        return;
    }

    discrepancy d;
    stque_row layer{};
    char at[40] = {};
    // The reads get their own copy of the key, because key must stay unchanged for the comparison
    // in the loop and for the messages.
    std::snprintf(at, sizeof at, "%s", key);
    // Only sets the starting point: the key has no layer number, so the result is ignored and the
    // first layer is expected from the DBI_NEXT that follows.
    dbi_read(queue.handle, DBI_EQUAL, at, 1, 0, nullptr, 0);
    // Comparing all 22 characters ends the walk at the next product; W1WIDGETS does not count
    // towards W1WIDGET.
    while (dbi_read(queue.handle, DBI_NEXT, at, 1, 0, &layer, sizeof layer) >= 0 &&
           std::memcmp(layer.stock_key, key, 22) == 0) {
        d.queue_found = 1;
        d.queue_qty += layer.quantity;
    }
    // Without layers the sum is 0, so a record with 0 units agrees and one with 5 is a finding.
    d.stock_qty = record.units;
    // Exactly: the smallest difference is a finding.
    if (d.queue_qty == d.stock_qty) return;

    // Has to run before sysdate and systime are copied below.
    gettime();
    d.program = getprog();
    d.transaction = transaction_text(movement);
    d.date = sysdate;
    d.time = systime;
    d.user = ch_getuser();
    d.stock_key = key;
    // Comes before the file is touched, so the difference is reported even when the trace cannot
    // be written.
    tell("found_discrepancy", d.transaction, key);
    // The trace lies in the company's folders (a relative name is taken
    // from the company's folder): the variable reaches no other file.
    std::string file;
    if (!clerk_path(path, {}, file)) tell("path_outside", path);
    else if (!append_block(file.c_str(), d)) tell("audit_error", path);
}

}  // namespace

void st_queue_validate(const char* stock_key, char movement) {
    const char* path = std::getenv("STTRANVAL");
    if (!path || !*path || std::strcmp(path, "OFF") == 0) return;
    const int saved = errcode;
    {
        // The inner block ends this scope before errcode is put back, so leaving the context
        // cannot disturb the restored value.
        app_context_scope app("st", "st_queue_check", 10);
        check(path, stock_key, movement);
    }
    errcode = saved;
}

void stintval_project_setup(stintval_type_letter_fn type_letter, stintval_level_setting_fn level_setting) {
    // Either setter may be null and is then skipped. The first argument 1 sets the value; the test
    // reads it back with 0.
    if (type_letter) type_letter(1, 'E');
    if (level_setting) level_setting(1, 2);
}
