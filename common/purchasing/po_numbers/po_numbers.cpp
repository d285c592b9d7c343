#include "common/purchasing/po_numbers/po_numbers.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/purchasing/purchase_settings/purchase_settings.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/company_paths.h"
#include "records/catalogue/system_keys.h"
#include "records/services/record_services.h"
#include "records/services/using.h"
#include "tables/po_numbers.h"
#include "tables/purchase_orders.h"

namespace {

constexpr long PO_NUMBER_LAST = 999999;
// How long one try waits in line for the series held by another clerk.
constexpr int SERIES_WAIT_MS = 1000;
long series_last = PO_NUMBER_LAST;

// A discrete transaction of the record layer held for a scope, when asked.
class discrete_scope {
public:
    explicit discrete_scope(bool on) : on_(on) {
        if (on_) ABegin();
    }
    ~discrete_scope() {
        if (on_) ACommit();
    }
    discrete_scope(const discrete_scope&) = delete;
    discrete_scope& operator=(const discrete_scope&) = delete;

private:
    bool on_;
};

// The order number of n in the company's series: "%-10.10s" of the six
// digits, or with a company the two letters and the digits.
std::string order_number(const std::string& company, long n) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "%06ld", n);
    char text[PO_NUMBER_LEN + 1];
    if (company.empty())
        std::snprintf(text, sizeof text, "%-10.10s", digits);
    else
        std::snprintf(text, sizeof text, "%-2.2s%-8.8s", company.c_str(), digits);
    return text;
}

// True when pohead.m (handle) holds an order of that number.
bool order_exists(int handle, const std::string& number) {
    if (handle < 0) return false;
    char key[PO_NUMBER_LEN + 1];
    std::snprintf(key, sizeof key, "%s", number.c_str());
    return dbi_read(handle, DBI_EQUAL, key, 1, 0, nullptr, 0) >= 0;
}

}  // namespace

void po_number_cycle_set(int numbers) { series_last = numbers >= 1 && numbers < PO_NUMBER_LAST ? numbers : PO_NUMBER_LAST; }

void po_number_value_set(sysdir_rec& row, long n) {
    char value[sizeof row.value];
    std::snprintf(value, sizeof value, "%06lu%-25s", static_cast<unsigned long>(n) % 1000000, "");
    std::memcpy(row.value, value, sizeof row.value);
}

int po_number_next_company(const char* pl_company, char* number_out, int head_handle) {
    number_out[0] = '\0';
    app_context_scope app("po", "po_entry", 10);
    const std::string given(trim(field_text(pl_company ? pl_company : "", 2)));
    const std::string company = syskey_yes("POPLMULTI", "00") && !given.empty() ? given : std::string();
    const bool own_head = using_da0651() != 0 || head_handle < 0;
    discrete_scope discrete(using_da0651() != 0);

    dbi_handle sysdir;
    if (company.empty())
        AOpen("sysdir.m", nullptr, 1, sysdir.out(), 1, 0);
    else
        co_open_table(company.c_str(), nullptr, "sysdir.m", 1, sysdir.out(), 1, 1);
    if (!sysdir.ok()) {
        fpopmsg("last_gone");
        return 0;
    }
    dbi_handle own;
    if (own_head) {
        char dir[512] = "";
        char code[9];
        std::snprintf(code, sizeof code, "%s", company.c_str());
        if (co_path(code, "POFILESDD", dir, sizeof dir)) {
            const std::string path = std::string(dir) + "pohead.m";
            *own.out() = dbi_open(path.c_str(), 0, 0, 0);
        }
        head_handle = own.get();
    }

    const auto take = [&]() -> int {
        sysdir_rec row{};
        char key[sizeof row.key + 1];
        std::snprintf(key, sizeof key, "%s", "POLASTORD");
        // Another clerk holds the series only while taking a number: a clerk's
        // try waits in line a moment first, and when it is held longer the
        // clerk answers "last_lock" for each new try. A run without a clerk
        // waits a second between tries and gives up after about a minute.
        row_lock_policy policy;
        policy.popup = "last_lock";
        policy.give_up = [] { runlog_write(fmsg("polastord_locked", "POLASTORD")); };
        const int status = wait_for_row_lock(
            [&] {
                return user_present()
                           ? dbi_read_wait(sysdir.get(), DBI_EQUAL, key, 1, &row, sizeof row, SERIES_WAIT_MS)
                           : ARead(sysdir.get(), DBI_EQUAL, key, 1, 1, &row, sizeof row);
            },
            policy);
        if (status == LOCKED) return 0;
        if (status < 0) {
            fpopmsg("last_gone");
            errcode = status;
            return 0;
        }
        const long start = std::atol(std::string(field_text(row.value, 6)).c_str());
        long n = start;
        std::string number;
        bool found = false;
        // One cycle of the series at most: back at the stored number, every
        // number is in use.
        for (long tries = 0; tries < series_last && !found; ++tries) {
            n = n >= series_last ? 1 : n + 1;
            if (n == start) break;
            number = order_number(company, n);
            found = !order_exists(head_handle, number);
        }
        if (!found) {
            dbi_unlock(sysdir.get(), 0);
            fpopmsg("numbers_exhausted", "POLASTORD");
            errcode = 0;
            return 0;
        }
        po_number_value_set(row, n);
        const int written = give_way_when_locked(sysdir.get(), ARewrite(sysdir.get(), &row, sizeof row, 0));
        if (written == ROW_GIVEN_WAY) return ROW_GIVEN_WAY;
        dbi_unlock(sysdir.get(), 0);
        if (written < 0) {
            errcode = written;
            return 0;
        }
        std::snprintf(number_out, PO_NUMBER_LEN + 1, "%s", number.c_str());
        return 1;
    };
    // A store that gives way to another writer reads the series again; one
    // that still gives way fails as a failed store does.
    const int taken = take_giving_way(take);
    return taken == ROW_GIVEN_WAY ? 0 : taken;
}

int po_commit_write(int handle, const podet_row& line, const char* reference) {
    podetc_row row{};
    std::memcpy(row.line_key, line.order_no, 14);
    if (reference) std::snprintf(row.commit_ref, sizeof row.commit_ref, "%-14.14s", reference);
    row.unit_price = line.tran_exp_fcost;
    int status = dbi_write(handle, &row, sizeof row, 0);
    if (status == DUPLICATE) {
        char key[sizeof row.line_key];
        std::memcpy(key, row.line_key, sizeof key);
        status = dbi_read(handle, DBI_EQUAL, key, 1, 1, nullptr, 0);
        if (status >= 0) status = dbi_rewrt(handle, &row, sizeof row, 0);
        dbi_unlock(handle, 0);
    }
    return errcode = status;
}

int po_commit_update(const char* po_dir, const podet_row& line, int value_decimals) {
    const int q = std::atoi(std::string(field_text(line.trans_unit_dp)).c_str());
    const bool untouched = pellround(line.tran_recd_qty, q) == 0 && pellround(line.tran_inv_qty, q) == 0 &&
                           pellround(line.inv_value_posted, value_decimals) == 0;
    if (!untouched) return 0;
    const std::string path = std::string(po_dir ? po_dir : "") + "podetc.m";
    dbi_handle table(dbi_open(path.c_str(), 1, 0, 1));
    if (!table.ok()) {
        errcode = table.get();
        return -1;
    }
    return po_commit_write(table.get(), line) >= 0 ? 1 : -1;
}
