/*
 * Builds the Intrastat statistics records of document lines and of transfers between warehouses,
 * and writes them to one of two tables. Both entry points first settle the two states of the
 * movement and leave without a record when these are equal or one is outside the trade area; then
 * they gather weight, commodity and values into an isstat_row. write_record picks the table, and
 * for the numbered one ec_stats_number must complete the row before it is written. The number
 * comes from system keys changed in a transaction of its own, so it stays taken even if the record
 * is not written. The global errcode carries the status of a failed write to the run log, which is
 * why helpers save and restore it.
 */
#include "common/tax/ec_trade/ec_intrastat.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currency_conversion.h"
#include "common/tax/ec_trade/ec_records.h"
#include "common/tax/ec_trade/ec_states.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/base/process.h"
#include "platform/screen/appctx.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/services/record_services.h"
#include "records/catalogue/catalogue.h"
#include "records/services/refno_ranges.h"
#include "records/services/using.h"

namespace {

constexpr int FILE_ISSTAT = 42;
constexpr int FILE_ISSTATU = 1193;
constexpr int FILE_SYSDIR = 0;
constexpr int STATS_SLOT = 2;

bool blank(const char* s) { return !s || rtrim(s).empty(); }
std::string text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// The state, blank meaning our own.
std::string state_or_ours(const char* field, size_t width) {
    std::string s = text(field, width);
    if (s.empty()) s = ec_settings_current().our_state;
    return s;
}

// The 176-byte image's common part.
void fill_key(isstat_row& r, const std::string& state, const std::string& commodity) {
    // Fixed columns, 3 for the state and 12 for the commodity: "FR" and "12345678" give "FR
    // 12345678" and 4 spaces. ec_stats_number takes the two parts back out at offsets 0 and 3, so
    // the layouts must change together.
    char key[32];
    std::snprintf(key, sizeof key, "%-*.*s%-*.*s", 3, 3, state.c_str(), 12, 12, commodity.c_str());
    field_set(r.stats_key, key);
}

double to_base(double value, double rate, int base_decimals) {
    // With rate records in use the rate argument is ignored and the last rate record set applies,
    // so the document's own conversion must be the latest one made. Otherwise the value is
    // divided: 100 at a rate of 1.25 gives 80. The rate must not be 0; the caller turns 0 into 1.
    if (using_da0659()) {
        rate_record record = curr_last_rate();
        return curr_apply_rate(value, &record, base_decimals);
    }
    return pellround(value / rate, base_decimals);
}

// Writes the record: the detail table, or, with ISUK2001, the numbered
// table. -1 when written.
int write_record(const isstat_row& image, const char* second_date) {
    // Cleared first, so that a negative errcode seen by written() belongs to this write and not to
    // an earlier call.
    errcode = 0;
    if (!using_isuk2001()) return FileWrite(FILE_ISSTAT, STATS_SLOT, &image, 0) ? -1 : 0;
    isstatu_row u{};
    // The plain record is the leading part of the numbered one; the fields set below are those it
    // does not have. The two layouts must keep that common start.
    std::memcpy(&u, &image, sizeof image);
    field_set(u.second_date, second_date ? second_date : "");
    field_set(u.flag_y, "Y");
    field_set(u.flag_n, "N");
    if (!ec_stats_number(u)) {
        // With errcode at 0, written() adds no run-log line for a record that was given up for
        // want of a number.
        errcode = 0;
        return 0;
    }
    return FileWrite(FILE_ISSTATU, STATS_SLOT, &u, 0) ? -1 : 0;
}

// A record that could not be written is a run-log line with its status.
int written(int done, const isstat_row& r) {
    if (!done && errcode < 0) {
        // Kept aside because the calls that log the failure may change errcode; it is put back for
        // the caller.
        const int status = errcode;
        const app_context_scope app("sy", "ec_trade", 2);
        runlog_write(fmsg("intrastat_write_failed", text(r.doc_no, sizeof r.doc_no), text(r.product, sizeof r.product),
                          status));
        errcode = status;
    }
    return done;
}

// Reads a key of sysdir.m with lock for the numbering: waits a second
// between tries while another process holds it; a run without a clerk
// gives up after about a minute with "system_key_locked".
int read_key_locked(const char* name, sysdir_rec& row) {
    char key[13] = {};
    std::snprintf(key, sizeof key, "%s", name);
    row_lock_policy policy;
    policy.clerk_waits = true;
    policy.give_up = [name] { runlog_write(fmsg("system_key_locked", name)); };
    return wait_for_row_lock([&] { return ARead(FileOpen(FILE_SYSDIR, 2), 1, key, 1, 1, &row, sizeof row); }, policy);
}

void release_sysdir() {
    // The unlock must not hide the status of the rewrite before it, so errcode is carried across.
    const int status = errcode;
    dbi_unlock(FileOpen(FILE_SYSDIR, 2), 0);
    errcode = status;
}

// The discrete transaction that takes a number: committed at its end
// whatever happens later to the invoice's own transaction.
class discrete_scope {
public:
    discrete_scope() { dbi_discrete_beginx(); }
    // Runs on each way out of take_number, so an early return commits as well: "NO" already stored
    // in ISSUMMRUN stays there when ISUNIQUENO then turns out to be missing.
    ~discrete_scope() {
        const int status = errcode;
        dbi_discrete_commitx();
        errcode = status;
    }
    // A copy would commit a second time when it is destroyed.
    discrete_scope(const discrete_scope&) = delete;
    discrete_scope& operator=(const discrete_scope&) = delete;
};

// A key missing from the series is told once no write is open: the
// number is taken in a transaction of its own (and the caller's, when one
// is open), whose writes would hold every other clerk's while it is read.
void tell_after_end(const char* key, const char* name) { fpopmsg_after_end(key, {name}); }

// Sets ISSUMMRUN to "NO", then takes the next number from ISUNIQUENO, or from a reference range
// when that key holds its own name. number needs room for 11 bytes and is valid only when the
// result is true. Of record only second_date is read.
bool take_number(isstatu_row& record, char* number) {
    const discrete_scope tx;
    sysdir_rec row{};
    const int summary = read_key_locked("ISSUMMRUN", row);
    if (summary == MISSING) {
        tell_after_end("system_key_missing", "ISSUMMRUN");
        return false;
    }
    if (summary < 0) {
        // Only a present clerk gets the pop-up; a run without one has already logged the lock
        // through give_up in read_key_locked.
        if (summary == LOCKED && user_present()) fpopmsg("system_key_locked", "ISSUMMRUN");
        return false;
    }
    // The whole field is cleared first, so that no tail of a longer old value is left behind "NO".
    std::memset(row.value, 0, sizeof row.value);
    std::snprintf(row.value, sizeof row.value, "NO");
    const int rewritten = ARewrite(FileOpen(FILE_SYSDIR, 2), &row, sizeof row, 1);
    // Released before the outcome is tested, so a failed rewrite does not leave the row locked.
    release_sysdir();
    if (rewritten < 0) return false;

    const int got = read_key_locked("ISUNIQUENO", row);
    if (got == MISSING) {
        tell_after_end("system_key_missing", "ISUNIQUENO");
        return false;
    }
    if (got < 0) {
        if (got == LOCKED && user_present()) fpopmsg("system_key_locked", "ISUNIQUENO");
        return false;
    }
    const std::string value = text(row.value, sizeof row.value);
    // The key holds either the last number taken or its own name, which sends the numbering to
    // refno_allocate below.
    if (value != "ISUNIQUENO") {
        // The stored value is the last one used: "0000000041" gives 42, which is padded to
        // "0000000042", handed out and stored back. Text without leading digits counts as 0, so
        // the first number is 1.
        const long next = std::strtol(value.c_str(), nullptr, 10) + 1;
        char padded[24];
        std::snprintf(padded, sizeof padded, "%010ld", next);
        std::snprintf(number, 11, "%.10s", padded);
        std::memset(row.value, 0, sizeof row.value);
        std::snprintf(row.value, sizeof row.value, "%s", number);
        const int stored = ARewrite(FileOpen(FILE_SYSDIR, 2), &row, sizeof row, 1);
        release_sysdir();
        // The number counts as taken only once the key holds it; otherwise the next call could
        // hand out the same one.
        return stored >= 0;
    }
    // Nothing in the row changes on this path, so its lock is dropped before the reference range
    // is asked.
    release_sysdir();
    char check[REFNO_TEXT] = {};
    char reference[REFNO_TEXT] = {};
    char date[16] = {};
    std::snprintf(date, sizeof date, "%s", text(record.second_date, sizeof record.second_date).c_str());
    if (refno_allocate("ISUNIQUENO", "ISUNIQUENO", check, "is", reference, date, "", "") != 1) {
        fpopmsg("seqno_failed");
        return false;
    }
    std::snprintf(number, 11, "%-10.10s", reference);
    return true;
}

}  // namespace

// Completes a record whose stats_key, doc_date and second_date are already set: gives it its
// number, two date keys and the commodity prefix. -1 when done; 0 when no number could be had,
// with the record unchanged, as its fields are set only after the last check.
int ec_stats_number(isstatu_row& record) {
    const app_context_scope app("sy", "ec_trade", 2);
    char number[11] = {};
    if (!take_number(record, number)) return 0;
    isstatu_row found{};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", number);
    // Finding no row is the wanted outcome here, so whatever status that read leaves is replaced
    // by the earlier one.
    const int saved = errcode;
    // A number already in the table is refused rather than written twice. It was committed when
    // take_number returned, so the next call goes on to a later one.
    if (FileRead(FILE_ISSTATU, 1, 'D', 3, key, 0, &found, 0)) {
        fpopmsg("seqno_duplicate", number);
        return 0;
    }
    errcode = saved;
    const std::string state = text(record.stats_key, 3);
    const std::string commodity = text(record.stats_key + 3, 12);
    // State in 3 columns, the date as datchk's number in 8 digits, commodity in 12. The leading
    // zeros make keys of one state sort by date as text: 9999 becomes "00009999" and comes before
    // "00010000".
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%-3.3s%08ld%-12.12s", state.c_str(),
                  datchk(text(record.doc_date, sizeof record.doc_date)), commodity.c_str());
    field_fill(record.date_key, sizeof record.date_key, buffer);
    std::snprintf(buffer, sizeof buffer, "%-3.3s%08ld%-12.12s", state.c_str(),
                  datchk(text(record.second_date, sizeof record.second_date)), commodity.c_str());
    field_fill(record.second_date_key, sizeof record.second_date_key, buffer);
    field_set(record.commodity_prefix, commodity.substr(0, 8));
    field_set(record.unique_no, number);
    return -1;
}

// Writes the record of one document line. -1 when it was written; 0 covers both a line that needs
// no record and a write that failed, and only the latter can leave a negative errcode. "OP" reads
// the line by order_line_key, other types by pi_line_key; for these order_line_key serves only to
// find the ordered weight.
int ec_stats_record_write(const char* doc_type, double quantity, const char* warehouse, const char* product,
                          const char* order_line_key, const char* pi_line_key, char flow, const char* doc_no,
                          const char* doc_date, int value_decimals, int base_decimals, double value,
                          double exchange_rate, const char* currency, const char* account, char line_kind,
                          double default_weight, int /*unused*/, const char* second_date) {
    if (!ec_trade_in_use()) return 0;
    const std::string type(doc_type ? doc_type : "");
    const bool op = type == "OP";
    if (type == "PO" && line_kind == 'V') return 0;
    opdete_row line{};
    // A line that is not found does not end the work: line_found only decides further down whether
    // an "OP" line's weight or default_weight is used.
    const bool line_found = op ? ec_line_read(order_line_key, &line, EC_SO_LINE, -1, 0) != 0
                               : ec_line_read(pi_line_key, &line, EC_PI_LINE, -1, 0) != 0;
    if (line.statistic_ind[0] == 'E' || line.statistic_ind[0] == 'N') return 0;

    std::string other;
    if (op) {
        opheade_row head{};
        char key[16] = {};
        // The header's key is the first ten characters of the line's key.
        std::snprintf(key, sizeof key, "%.10s", order_line_key ? order_line_key : "");
        ec_head_read(key, &head, EC_SO_HEADER, -1, 0);
        other = state_or_ours(head.client_ssd_state, sizeof head.client_ssd_state);
    } else {
        other = state_or_ours(line.client_ssd_state, sizeof line.client_ssd_state);
    }
    if (ec_outside_by_country(other.c_str())) return 0;

    std::string own;
    std::string commodity;
    double unit_weight = 0;
    double unit_supp = 0;
    const int weight_decimals = ec_weight_decimals();
    // '1' means that the line carries its own state, commodity, weight and supplementary units, so
    // the item and warehouse are not read.
    if (line.item_data_set == '1') {
        own = text(line.our_ssd_state, sizeof line.our_ssd_state);
        commodity = text(line.commodity_code, sizeof line.commodity_code);
        unit_weight = line.weight;
        unit_supp = line.supp_units;
    } else {
        stocke_row item{};
        // Without a warehouse the product is read as a service item and gives our state itself;
        // with one, the state comes from the warehouse and the item gives the commodity.
        if (blank(warehouse)) {
            ec_item_read(product, &item, nullptr, nullptr, op ? EC_SO_SERVICE : EC_PO_SERVICE);
            own = text(item.our_ssd_state, sizeof item.our_ssd_state);
        } else {
            char key[24];
            ec_stock_key(key, warehouse, product);
            ec_item_read(key, &item, nullptr, nullptr, EC_STOCK);
            stkwhe_row wh{};
            ec_warehouse_read(warehouse, &wh);
            own = text(wh.our_ssd_state, sizeof wh.our_ssd_state);
        }
        commodity = text(item.commodity_code, sizeof item.commodity_code);
        if (op) {
            // An "OP" line takes its weight from the line. Other types take the item's when there
            // is no order line, else the order line's; default_weight steps in when the line
            // looked for is not found.
            unit_weight = line_found ? static_cast<double>(line.weight) : pellround(default_weight, weight_decimals);
            unit_supp = line.supp_units;
        } else if (blank(order_line_key)) {
            unit_weight = item.weight;
            unit_supp = item.supp_unit_scalar;
        } else {
            podete_row po{};
            if (ec_po_line_read(order_line_key, nullptr, nullptr, &po)) {
                unit_weight = po.weight;
                unit_supp = po.supp_unit_scalar;
            } else {
                unit_weight = pellround(default_weight, weight_decimals);
            }
        }
    }
    if (own.empty()) own = ec_settings_current().our_state;
    // A movement within one state is not recorded. A blank state has already become ours on both
    // sides, so two blanks are equal here.
    if (ec_outside_by_country(own.c_str()) || own == other) return 0;

    // A rate of 0 counts as 1, which keeps the division in to_base defined.
    const double rate = exchange_rate == 0 ? 1 : exchange_rate;
    // An "OP" line whose key starts with "CN" turns the values negative: 50 is recorded as -50.
    // Weight and supplementary units stay positive, as they are worked out from the absolute
    // quantity.
    const double sign = op && order_line_key && std::strncmp(order_line_key, "CN", 2) == 0 ? -1 : 1;
    const double amount = std::fabs(quantity);
    const bool base_currency = blank(currency);

    isstat_row r{};
    fill_key(r, own, commodity);
    r.flow = flow;
    field_set(r.doc_type, type);
    field_set(r.delivery_terms, field_text(line.delivery_terms));
    field_set(r.mode_of_transport, field_text(line.mode_of_transport));
    field_set(r.nature_of_transact, field_text(line.nature_of_transact));
    field_set(r.other_state, other.substr(0, 3));
    field_set(r.doc_no, doc_no ? doc_no : "");
    field_set(r.account, account ? account : "");
    field_set(r.doc_date, doc_date ? doc_date : "");
    field_set(r.warehouse, warehouse ? warehouse : "");
    field_set(r.product, product ? product : "");
    field_set(r.currency, currency ? currency : "");
    r.record_flag = '1';
    r.value_decimals = value_decimals;
    r.weight = pellround(amount * unit_weight, weight_decimals);
    r.supp_units = pellround(amount * unit_supp, ec_supp_decimals());
    // For "OP" value is the line's total and is taken unrounded; for other types it is a unit
    // price, so 3 at 1.25 gives 3.75. There a negative quantity makes the value negative by
    // itself, as sign is 1.
    const double v = op ? sign * value : pellround(quantity * value, value_decimals) * sign;
    r.value = v;
    r.value_base = base_currency ? v : to_base(v, rate, base_decimals);
    const double process = line.process_value;
    r.process_value = sign * process;
    // Only "OP" converts the process value here; other types take the base amount already kept on
    // the line.
    if (op) r.process_value_base = base_currency ? sign * process : to_base(process, rate, base_decimals) * sign;
    else r.process_value_base = line.process_value_base;
    field_set(r.gfp_warehouse, field_text(line.gfp_warehouse));
    field_set(r.gfp_item, field_text(line.gfp_item));
    field_set(r.country_of_origin, field_text(line.country_of_origin));
    return written(write_record(r, second_date), r);
}

// The result is 0 in every case; callers learn of a movement through the two flags. These go only
// from 0 to -1, so one pair can be passed for all lines of a transfer.
int ec_transfer_stats(const char* line_key, const char* from_warehouse, const char* to_warehouse,
                      const char* product, int value_decimals, const char* transfer_no, const char* transfer_date,
                      double quantity, double value, int* despatch_flag, int* crossing_flag, double default_weight) {
    if (!ec_trade_in_use()) return 0;
    stkwhe_row from{};
    stkwhe_row to{};
    ec_warehouse_read(from_warehouse, &from);
    ec_warehouse_read(to_warehouse, &to);
    std::string s1 = text(from.our_ssd_state, sizeof from.our_ssd_state);
    std::string s2 = text(to.our_ssd_state, sizeof to.our_ssd_state);
    const std::string ours = ec_settings_current().our_state;
    // A warehouse without a state counts as being in ours.
    const bool s1_home = s1.empty() || s1 == ours;
    const bool s2_home = s2.empty() || s2 == ours;
    const bool goes_out = s1_home && !s2_home && !ec_outside_by_country(s2.c_str());
    const bool comes_in = s2_home && !s1_home && !ec_outside_by_country(s1.c_str());
    // With "GB" as our state and "FR" inside the area, GB to FR sets both flags and FR to GB only
    // the crossing one. They are set before the line's own indicator is looked at, so a line left
    // out of the statistics still counts.
    if (despatch_flag && *despatch_flag == 0 && goes_out) *despatch_flag = -1;
    if (crossing_flag && *crossing_flag == 0 && (goes_out || comes_in)) *crossing_flag = -1;

    opdete_row line{};
    ec_transfer_line_read(line_key, &line, -1, 0);
    if (line.statistic_ind[0] == 'E' || line.statistic_ind[0] == 'N') return 0;
    if (s1.empty()) s1 = ours;
    if (s2.empty()) s2 = ours;
    if (s1 == s2 || ec_outside_by_country(s1.c_str()) || ec_outside_by_country(s2.c_str())) return 0;
    // The record is keyed by the receiving state when that is ours, else by the sending one. A
    // move from FR to DE, with neither ours, is therefore a despatch keyed by FR, though it sets
    // no flag.
    const bool arrival = s2 == ours;
    const std::string keyed = arrival ? s2 : s1;
    const std::string other = arrival ? s1 : s2;

    stocke_row item{};
    char key[24];
    // The item is read in the sending warehouse for arrivals too. If it is not there,
    // default_weight applies and the supplementary units are 0.
    ec_stock_key(key, from_warehouse, product);
    const bool item_found = ec_item_read(key, &item, nullptr, nullptr, EC_STOCK) != 0;
    const double unit_weight = item_found ? static_cast<double>(item.weight)
                                          : pellround(default_weight, ec_weight_decimals());
    const double unit_supp = item_found ? static_cast<double>(item.supp_unit_scalar) : 0;
    const double amount = std::fabs(quantity);

    isstat_row r{};
    fill_key(r, keyed, text(item.commodity_code, sizeof item.commodity_code));
    r.flow = arrival ? 'A' : 'D';
    field_set(r.doc_type, "IN");
    field_set(r.delivery_terms, text(line.delivery_terms, sizeof line.delivery_terms).substr(0, 3));
    field_set(r.mode_of_transport, text(line.mode_of_transport, sizeof line.mode_of_transport).substr(0, 1));
    field_set(r.nature_of_transact, text(line.nature_of_transact, sizeof line.nature_of_transact).substr(0, 2));
    field_set(r.other_state, other.substr(0, 3));
    field_set(r.doc_no, std::string(transfer_no ? transfer_no : "").substr(0, 10));
    field_set(r.doc_date, std::string(transfer_date ? transfer_date : "").substr(0, 8));
    field_set(r.warehouse, std::string(from_warehouse ? from_warehouse : "").substr(0, 2));
    field_set(r.product, std::string(product ? product : "").substr(0, 20));
    r.record_flag = '1';
    r.value_decimals = value_decimals;
    r.weight = pellround(amount * unit_weight, ec_weight_decimals());
    r.supp_units = pellround(amount * unit_supp, ec_supp_decimals());
    // value is the whole line's, not a unit price, and is taken as base currency already, so both
    // value fields are equal.
    r.value = pellround(value, value_decimals);
    r.value_base = r.value;
    field_set(r.country_of_origin, field_text(item.country_of_origin));
    // A failed write is only logged; the transfer goes on and the result stays 0.
    written(write_record(r, transfer_date), r);
    return 0;
}
