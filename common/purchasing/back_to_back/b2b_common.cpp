/*
 * Provides the shared steps for raising a purchase order from a sales order: reading settings,
 * taking the next free order number, filling the header and reading a stock row under lock.
 * b2b_number_take and b2b_stock_read_locked both run their read through wait_for_row_lock and
 * differ in how a clerk is asked. b2b_header_fill expects a number already taken and builds the
 * row in memory; writing it is left to the caller. series_last is the one variable kept here
 * between calls.
 */
#include "common/purchasing/back_to_back/b2b_common.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/orders/back_to_back/b2b_links.h"
#include "common/purchasing/po_numbers/po_numbers.h"
#include "common/stock/stock_record/stock_record.h"
#include "extensions/stock.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/record_services.h"
#include "tables/common_browses.h"
#include "tables/purchase_orders.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

constexpr long SERIES_LAST = 999999;
constexpr int PO_NUMBER = 10;
// Slot 1 serves the check for existing headers; the locked reads and the rewrite go through slot
// 2.
constexpr int LOOKUP_SLOT = 1;
constexpr int UPDATE_SLOT = 2;
constexpr int POHEAD_FILE = 48;
constexpr int SYSDIR_FILE = 0;
constexpr int ROW_WAIT_MS = 1000;

long series_last = SERIES_LAST;

// A discrete transaction of the record layer while on, ended with the
// scope.
class discrete_numbering {
public:
    explicit discrete_numbering(bool on) : on_(on) {
        if (on_) ABegin();
    }
    // Runs on every return of b2b_number_take, the refusals included, after any unlock made there.
    ~discrete_numbering() {
        if (on_) ACommit();
    }
    discrete_numbering(const discrete_numbering&) = delete;
    discrete_numbering& operator=(const discrete_numbering&) = delete;

private:
    bool on_;
};

bool header_on_file(long n) {
    char key[RECORD_KEY_MAX] = {};
    // The key is six zero-filled digits and four blanks: 42 becomes "000042    ". No row is
    // fetched, as just the status matters.
    std::snprintf(key, sizeof key, "%06ld%4.4s", n, "");
    return ARead(FileOpen(POHEAD_FILE, LOOKUP_SLOT), DBI_EQUAL, key, 1, 0, nullptr, 0) >= 0;
}

// Writes text as "%-W.Ws" into the W bytes at field and a NUL after them.
void put_at(char* field, int width, const char* text) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%-*.*s", width, width, text ? text : "");
    // Copies width characters and no more; the byte after them keeps its value, which in
    // b2b_header_fill is the 0 of the memset. width must stay below 128, the size of the buffer.
    std::memcpy(field, buffer, width);
}

template <size_t N>
void put_padded(char (&field)[N], const char* text) {
    std::snprintf(field, N, "%-*.*s", static_cast<int>(N - 1), static_cast<int>(N - 1), text ? text : "");
}

// A text of width characters taken from a packed row.
std::string taken(const void* row, int offset, int width) {
    return std::string(field_text(b2b_at(row, offset), width));
}

}  // namespace

// Shrinks the series (tests only): numbers run from 1 to numbers.
void b2b_number_cycle_set(long numbers) {
    // A value outside 1 to 999998 restores the full series: 0 gives 999999.
    series_last = numbers >= 1 && numbers < SERIES_LAST ? numbers : SERIES_LAST;
}

int b2b_multi_units(const char* key, const char* side_word) {
    if (!syskey_yes("ST_INSTAL", "00") || !syskey_exists(key)) return 0;
    const std::string value(syskey_value(key));
    // Compared first, so -1 wins even if the side word is itself MULTIPLE or YES.
    if (value == side_word) return -1;
    return value == "MULTIPLE" || value == "YES" ? 1 : 0;
}

void b2b_key_copy(char* out, size_t size, const char* key) { std::snprintf(out, size, "%s", syskey_value(key)); }

void b2b_dir_copy(char* out, size_t size, const char* key) {
    const std::string value(syskey_value(key));
    // An empty value stays empty, so an unset directory does not become "/". The test for empty
    // must also come before back().
    std::snprintf(out, size, "%s%s", value.c_str(), value.empty() || value.back() == '/' ? "" : "/");
}

// out needs 11 bytes and is empty on every return of 0. The row lock is held from the read to the
// rewrite, so two processes cannot move on from the same stored number.
int b2b_number_take(char* out, bool discrete) {
    out[0] = '\0';
    discrete_numbering numbering(discrete);
    sysdir_rec row{};
    const int sysdir = FileOpen(SYSDIR_FILE, UPDATE_SLOT);
    // While another process holds the key: a second between tries (in line
    // for the row, so that it passes here as soon as it is let go); a clerk
    // may give up after a minute, a run without one gives up then.
    row_lock_policy policy;
    policy.ask = [] { return FileRowError(SYSDIR_FILE, "POLASTORD", "file_row_in_use", 1); };
    policy.give_up = [] { printlog(fmsg("sysdir_locked", "POLASTORD")); };
    const int status = wait_for_row_lock(
        [&] {
            char key[sizeof row.key + 1] = "POLASTORD";
            return dbi_read_wait(sysdir, DBI_EQUAL, key, 1, &row, sizeof row, ROW_WAIT_MS);
        },
        policy);
    if (status < 0) return 0;
    // Text that is not a number gives 0, and the search then runs from 1 to the end of the series.
    const long start = std::atol(std::string(field_text(row.value, 6)).c_str());
    long n = start;
    bool found = false;
    // One cycle of the series at most: back at the stored number, every
    // number is in use.
    for (long tries = 0; tries < series_last && !found; ++tries) {
        // With 5 stored and a series of 10 the numbers tried are 6 to 10, then 1 to 4; the tenth
        // step is back at 5 and stops.
        n = n >= series_last ? 1 : n + 1;
        if (n == start) break;
        found = !header_on_file(n);
    }
    if (!found) {
        dbi_unlock(FileOpen(SYSDIR_FILE, UPDATE_SLOT), 0);
        return 0;
    }
    po_number_value_set(row, n);
    const int written = ARewrite(FileOpen(SYSDIR_FILE, UPDATE_SLOT), &row, sizeof row, 0);
    dbi_unlock(FileOpen(SYSDIR_FILE, UPDATE_SLOT), 0);
    if (written < 0) {
        // Set after the unlock, so the caller finds the status of the failed write here.
        errcode = written;
        return 0;
    }
    std::snprintf(out, PO_NUMBER + 1, "%06u%4.4s", static_cast<unsigned>(n % 1000000), "");
    return 1;
}

void b2b_header_fill(pohead_row& po, const char* number, const plsupp_row& supplier, const ophead_row& sales,
                     const char* date_required, const char* mrp, const char* buyer, bool deliver,
                     const char* sixth_line, bool empty_delivery) {
    // Covers the numbers and gaps too, as the calls below fill in text alone.
    std::memset(&po, 0, sizeof po);
    gettime();
    put_padded(po.order_no, number);
    put_padded(po.order_alpha, taken(&supplier, 10, 9).c_str());
    put_padded(po.supplier_no, taken(&supplier, 0, 9).c_str());
    char* address[] = {po.address_1, po.address_2, po.address_3, po.address_4, po.address_5};
    // The address lines start 34 bytes apart, at 20, 54, 88, 122 and 156, with 33 characters of
    // text each.
    for (int i = 0; i < 5; ++i) put_at(address[i], 33, taken(&supplier, 20 + 34 * i, 33).c_str());
    put_padded(po.order_date, sysdate);
    put_padded(po.required_date, date_required);
    put_padded(po.status_date, "");
    put_padded(po.reference, "");
    put_padded(po.currency_code, taken(&supplier, 224, 3).c_str());
    put_padded(po.status, "");
    put_padded(po.hold, "");
    put_at(b2b_at(&po, 270), 10, "");
    put_padded(po.mrp_flag, mrp && mrp[0] == 'Y' ? "Y" : "N");
    put_at(b2b_at(&po, 284), 14, "");
    put_padded(po.nl_company, "");
    std::snprintf(po.pl_company, sizeof po.pl_company, "%-8.8s", _wdname);
    put_padded(po.committed, "");
    put_padded(po.comm_year, "");
    put_padded(po.req_number, "");
    put_padded(po.last_amend_req, "");
    put_padded(po.paper_no, "");
    put_padded(po.req_id, "");
    put_padded(po.tran_code_1, taken(&supplier, 380, 10).c_str());
    put_padded(po.tran_code_2, taken(&supplier, 392, 10).c_str());
    put_padded(po.tran_code_3, taken(&supplier, 404, 10).c_str());
    put_padded(po.memo_1, "");
    put_padded(po.memo_2, "");
    put_at(b2b_at(&po, 427), 8, "");
    put_at(b2b_at(&po, 436), 8, "");
    put_padded(po.supp_vat_code, taken(&supplier, 477, 10).c_str());
    put_padded(po.price_list, taken(&supplier, 631, 3).c_str());
    put_padded(po.discount_code, taken(&supplier, 639, 5).c_str());
    std::snprintf(po.buyer_id, sizeof po.buyer_id, "%-8.8s", buyer ? buyer : "");
    char* delivery[] = {po.del_address_1, po.del_address_2, po.del_address_3,
                        po.del_address_4, po.del_address_5, po.del_address_6};
    const char* from[] = {sales.address1, sales.address2, sales.address3, sales.address4, sales.address5};
    for (int i = 0; i < 6; ++i) {
        // With deliver, five lines come from the sales order and the last from sixth_line.
        // Otherwise the lines become blanks, or with empty_delivery keep the zeros of the memset.
        // The temporary string lives until put_at has returned.
        if (deliver) put_at(delivery[i], 33, i < 5 ? std::string(field_text(from[i], 33)).c_str() : sixth_line);
        else if (!empty_delivery) put_at(delivery[i], 33, "");
    }
}

int b2b_stock_read_locked(const char* key, stock_row& stock, stock_x& ext) {
    char shown[STOCK_KEY_LENGTH + 1];
    // A null key is read as 22 blanks; a longer one is cut to 22.
    std::snprintf(shown, sizeof shown, "%-22.22s", key ? key : "");
    const std::string text(rtrim(shown));
    row_lock_policy policy;
    policy.popup = "stock_locked";
    policy.popup_text = text.c_str();
    policy.give_up = [&] { printlog(fmsg("stock_locked", text)); };
    return wait_for_row_lock(
        [&] {
            char k[RECORD_KEY_MAX] = {};
            std::memcpy(k, shown, STOCK_KEY_LENGTH);
            // A run without a clerk waits in line for the row.
            if (!user_present() &&
                dbi_read_wait(FileOpen(STOCK_FILE, UPDATE_SLOT), DBI_EQUAL, k, 1, nullptr, 0, ROW_WAIT_MS) == LOCKED)
                return LOCKED;
            // Copied again, so this read starts from the wanted key whatever the waiting read left
            // in k.
            std::memcpy(k, shown, STOCK_KEY_LENGTH);
            FXMarkColumns(STOCK_FILE, -1);
            FileReadx(STOCK_FILE, UPDATE_SLOT, -1, 'D', 1, k, 1, &stock, &ext, 0, sizeof stock, sizeof ext);
            return errcode;
        },
        policy);
}

void b2b_note(const char* key) { fkeys(key && *key ? fmsg(key) : std::string()); }
