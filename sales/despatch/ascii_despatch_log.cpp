// The run log of an ASCII despatch run, and the small services of the
// despatch program that every mode uses: the customer's order balance,
// the next memo number of an order, quantity decimals of a line, the
// back-to-back test and the stock-locked entry of the system log.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/orders/back_to_back/b2b_links.h"
#include "common/orders/order_memos/order_memos.h"
#include "common/stock/units/units.h"
#include "platform/base/dates.h"
#include "platform/base/files.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/print/runlog.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/system_keys.h"
#include "records/services/dir_table.h"
#include "sales/despatch/ascii_despatch.h"
#include "sales/despatch/despatch_internal.h"
#include "tables/purchase_orders.h"
#include "tables/sales_ledger.h"
#include "tables/stock_history.h"

namespace {

constexpr const char* LOG_FORM = "syslog_form1";
constexpr const char* WORK_FILE = "opdent.tmp";
constexpr int SLCUST_FILE = 18;

// The path of the run's work file in the directory of WORKDD (the
// company's directory when the key names none).
std::string work_path() {
    char path[512];
    buildpath(path, "WORKDD", WORK_FILE);
    if (path[0]) return path;
    return db_resolve_path(WORK_FILE);
}

// Prints one block of the log form on the system log and appends the same
// lines to the work file.
void log_block(const char* section, const std::vector<print_pair>& fields) {
    // The system log is opened and closed around each block, so it is not held between messages.
    sysopen();
    useprint(LOG_FORM);
    printfld_list(section, fields);
    endprint(LOG_FORM);
    sysclose();
    std::FILE* f = file_open(work_path(), "a");
    // If the work file cannot be opened the block still stands on the system log and the run goes
    // on.
    if (!f) return;
    // The lines are built from the same form, section and fields as the print above, so both logs
    // show the same text.
    for (const std::string& l : print_section_lines(LOG_FORM, section, fields)) {
        std::fputs(l.c_str(), f);
        std::fputc('\n', f);
    }
    std::fclose(f);
}

std::string text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

}  // namespace

// ---------------------------------------------------------------- run log

void opdent_log_start(const char* file_name) {
    // Taken before the block is printed, since sysdate and systime are printed in it.
    gettime();
    const std::string path = work_path();
    // The work file of the previous run is replaced by this run's.
    std::FILE* f = file_open(path, "w");
    // Opening for writing has emptied the file. It is closed at once because log_block opens it
    // again to append.
    if (f) {
        std::fclose(f);
    } else {
        // An unattended run shows no pop-up: the fault goes to the run log.
        printlog(fmsg("ascii_detail_log", path));
    }
    log_block("start", {{"date", sysdate}, {"time", systime}, {"who", ch_getuser()},
                        {"ascii_file", file_name ? file_name : ""}});
}

void opdent_log_message(ascii_despatch_state& st, int level, const opdet_row* line, const char* message,
                        const char* second) {
    // Both tests are thresholds: a level above the one named has the effect too. The result stays
    // at -2 once set, since nothing here puts it back.
    if (level >= ASCII_LOG_LINE) st.result = -2;
    if (level >= ASCII_LOG_ORDER) ++st.counters.orders_rejected;
    const std::string order = text(st.order_number, sizeof st.order_number);
    // Null means that the message concerns the order as a whole. A caller that has no line yet but
    // wants the detail layout passes an empty row instead.
    if (!line) {
        log_block("header", {{"order_number", order}, {"customer_name", st.customer_name},
                             {"message", message ? message : ""}});
        return;
    }
    // The line number stands after the ten characters of the order number in the line key, hence
    // the offset 10 and the length 4. The key is not cut by a NUL there, so the length is given.
    log_block("detail", {{"order_number", order},
                         {"line_number", std::string(trim(std::string_view(line->line_key + 10, 4)))},
                         {"warehouse", text(line->warehouse, sizeof line->warehouse)},
                         {"product", text(line->product, sizeof line->product)},
                         {"description", text(line->description, sizeof line->description)},
                         {"message", message ? message : ""},
                         {"message2", second ? second : ""}});
}

void opdent_log_end(const ascii_despatch_state& st) {
    gettime();
    const ascii_counters& c = st.counters;
    log_block("end", {{"date", sysdate},
                      {"time", systime},
                      {"ascii_file", st.file_name},
                      {"orders_processed", std::to_string(c.orders_processed)},
                      {"details_processed", std::to_string(c.details_processed)},
                      {"orders_rejected", std::to_string(c.orders_rejected)},
                      {"orders_fully_desp", std::to_string(c.orders_fully_desp)},
                      {"orders_part_desp", std::to_string(c.orders_part_desp)},
                      {"orders_no_change", std::to_string(c.orders_no_change)},
                      {"back_orders_created", std::to_string(c.back_orders_created)}});
}

// This entry goes to the system log alone, not to the work file. Warehouse and product are printed
// as one field: warehouse "01" and product "AB12" show as "01AB12".
void opdent_log_stock_locked(const opdet_row& line, const char* order) {
    gettime();
    sysopen();
    useprint("sys_log");
    printfld("stock_locked", "date", sysdate, "time", systime, "order_number", order ? order : "", "product",
             text(line.warehouse, sizeof line.warehouse) + text(line.product, sizeof line.product));
    endprint("sys_log");
    sysclose();
}

// ---------------------------------------------------------------- decimals

int opdent_line_qty_decimals(const opdet_row& line) {
    // Serial-numbered goods are counted in whole pieces, so this comes before the line's own
    // decimals and the system key.
    if (line.serial_indicator[0] == 'S') return 0;
    const std::string own(trim(field_text(line.stock_qty_decs)));
    if (!own.empty()) return std::atoi(own.c_str());
    return syskey_int("STQTYDEC", "01");
}

// The line's own decimals come first. Without them, a unit mode of zero or less gives the system
// standard, and a higher one asks for the decimals of the line's unit, with the standard handed
// over as the default. Unlike opdent_line_qty_decimals, it makes no exception for serial-numbered
// lines.
int opdent_unit_qty_decimals(const opdet_row& line, int unit_mode) {
    const std::string own(trim(field_text(line.stock_qty_decs)));
    if (!own.empty()) return std::atoi(own.c_str());
    const int standard = syskey_int("STQTYDEC", "01");
    if (unit_mode <= 0) return standard;
    const std::string unit(rtrim(field_text(line.unit)));
    char digit[2] = {};
    return unit_decimals(1, unit.c_str(), digit, "", standard);
}

// ---------------------------------------------------------------- memo numbers, customer, back-to-back

long opdent_next_memo_number(const char* order_number) {
    errcode_kept kept;
    dir_table memos("OPFILESDD", "opmem.m", 0, 0);
    // If the memo file cannot be opened, the numbering starts at 1.
    if (!memos.ok()) return 1;
    char key[32];
    std::snprintf(key, sizeof key, "%-10.10s", order_number ? order_number : "");
    // The order number is kept apart because key is handed to the reads as their working buffer,
    // while the loop must go on comparing with the order asked for.
    const std::string order(key, 10);
    long highest = 0;
    opmem_row memo{};
    int first = dbi_read(memos.handle, DBI_EQUAL, key, 2, 0, &memo, sizeof memo);
    // The key holds only the order number, so an exact match may fail although memos exist. The
    // next record in key order is then the first candidate, and the loop checks that it belongs to
    // the order.
    if (first < 0) first = dbi_read(memos.handle, DBI_NEXT, key, 2, 0, &memo, sizeof memo);
    for (int status = first;
         status >= 0 && std::string(memo.document_number, strnlen(memo.document_number, 10)) == order;
         status = dbi_read(memos.handle, DBI_NEXT, key, 2, 0, &memo, sizeof memo)) {
        // The numbers are compared as numbers, not as text, where "9" would stand above "10".
        // Memos 1, 2 and 10 give 11 as the next; an order without memos gives 1.
        const long n = std::atol(std::string(field_text(memo.memo_number)).c_str());
        if (n > highest) highest = n;
    }
    return highest + 1;
}

bool opdent_customer_lock(opdent_state& r, const char* customer) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-8.8s", customer ? customer : "");
    slcust_row row{};
    // A clerk's run waits behind the pop-up; a run without one tries
    // about a minute and then leaves the balance with a run-log line.
    row_lock_policy policy;
    if (r.s.mode != opdent_mode::ascii) {
        policy.popup = "customer_locked";
        policy.popup_text = customer ? customer : "";
    }
    policy.give_up = [&] { printlog(fmsg("customer_locked", customer ? customer : "")); };
    const int status = wait_for_row_lock(
        [&] {
            // Each attempt starts from a new copy of the key, so a failed read cannot alter the
            // key of the next one.
            char k[RECORD_KEY_MAX + 1];
            std::memcpy(k, key, sizeof k);
            FileRead(SLCUST_FILE, 2, 'D', 1, k, 1, &row, 0);
            return errcode;
        },
        policy);
    // The row read here is not handed back. opdent_customer_balance_add reads it again under the
    // lock, and the lock stays until opdent_customer_unlock or that method's own unlock.
    return status >= 0;
}

void opdent_customer_unlock() { FileUnlock(SLCUST_FILE, 2); }

// Adds amount to the customer's balance; a negative amount lowers it. With locked true the caller
// has called opdent_customer_lock before and keeps the lock afterwards; otherwise the lock is
// taken and released here. Answers 1 when the row was rewritten, else 0.
int opdent_customer_balance_add(opdent_state& r, const char* customer, double amount, bool locked) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-8.8s", customer ? customer : "");
    slcust_row row{};
    if (!locked) {
        if (!opdent_customer_lock(r, customer)) return 0;
    }
    {
        char k[RECORD_KEY_MAX + 1];
        std::memcpy(k, key, sizeof k);
        if (!FileRead(SLCUST_FILE, 2, 'D', 1, k, 0, &row, 0)) return 0;
    }
    // The balance was read under the lock, so additions by two runs both count: 100 with 10 and
    // then 20 added ends at 130.
    row.balance += amount;
    const int ok = FileRewrite(SLCUST_FILE, 2, &row);
    // Saved before the unlock, which may set errcode itself. The log line and the caller then see
    // the status of the rewrite.
    const int status = errcode;
    if (!locked) FileUnlock(SLCUST_FILE, 2);
    errcode = status;
    if (!ok) printlog(fmsg("customer_rewrite_failed", customer ? customer : "", status));
    return ok ? 1 : 0;
}

bool opdent_line_has_b2b_po(const opdet_row& line) {
    errcode_kept kept;
    char key[32];
    // Fourteen characters: the order number (10) and the line number (4), the key under which the
    // link is looked up.
    std::snprintf(key, sizeof key, "%.14s", line.line_key);
    const char* link = b2b_link_first(key, 1);
    if (!link || !*link) return false;
    char po_key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(po_key, sizeof po_key, "%s", link);
    podet_row po{};
    // A link whose purchase order line cannot be read counts as no back-to-back order.
    if (!FileRead(PODET_FILE, 1, 'D', 1, po_key, 0, &po, 0)) return false;
    // The answer depends on one character at byte 134 of the row, true when it is not blank. The
    // offset is fixed here, so a change in the layout of podet_row must be carried over to it.
    return !trim(std::string_view(reinterpret_cast<const char*>(&po) + 134, 1)).empty();
}
