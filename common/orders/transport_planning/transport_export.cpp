// The CSV export of a transport-plan batch.
#include "common/orders/transport_planning/transport_export.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/orders/order_records/order_records.h"
#include "common/orders/transport_planning/transport_batches.h"
#include "common/orders/transport_planning/transport_weights.h"
#include "common/works/clock_times/clock_times.h"
#include "extensions/sales.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/db/dictionary.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/system_keys.h"
#include "records/services/dir_table.h"
#include "records/tables/dbfuncs.h"
#include "tables/extensions_sales.h"
#include "tables/sales_document_print.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"
#include "tables/transport_planning.h"

namespace {

// Turns a transport-plan batch into a CSV file and records in the tables that it was sent.
// tplan_export_write drives the work: a removed member becomes a short delete line, while for a
// live one read_data gathers the records, fill_line sets the columns, tplan_export_write_line
// writes them and mark_exported updates the statuses. The marks and the batch status share one
// transaction, committed only after the file has been flushed and closed without error. A member
// with missing data or too long a reference is logged and left out, and the rest goes on.
constexpr int SLCUST_FILE = 18;
constexpr int READ_SLOT = 1;
// Records that are about to be rewritten are read on this slot, plain lookups on the other. The
// batch record is released from it on each way out of tplan_export_write.
constexpr int LOCK_SLOT = 2;
constexpr int TELL_AND_RETRY = 2;
constexpr int TELL_ONCE = 3;
constexpr int ORDER_REF_MAX = 12;

// The position in this table is the column number that fill_line writes to, so a name moved here
// without its number there would head the wrong data. PROD1 is 18, PRIORITY 43, CUSTINFO1 45 and
// PHONE 50.
const char* const COLUMN_NAMES[TPLAN_EXPORT_COLUMNS] = {
    "TYPE",      "ACTION",    "CALLREF",   "ORDREF",    "NAME",      "VEHBANS",   "CLOSED",    "OPEN1",
    "CLOSE1",    "OPEN2",     "CLOSE2",    "ADDRESS1",  "ADDRESS2",  "ADDRESS3",  "ADDRESS4",  "POSTCODE",
    "CD",        "BOOKTIME",  "PROD1",     "PROD2",     "PROD3",     "PROD4",     "PROD5",     "PROD6",
    "PROD7",     "PROD8",     "PROD9",     "PROD10",    "PROD11",    "PROD12",    "PROD13",    "PROD14",
    "PROD15",    "PROD16",    "PROD17",    "PROD18",    "PROD19",    "PROD20",    "PROD21",    "PROD22",
    "PROD23",    "PROD24",    "PROD25",    "PRIORITY",  "VEHICLE",   "CUSTINFO1", "CUSTINFO2", "CUSTINFO3",
    "CUSTINFO4", "CUSTINFO5", "PHONE"};

std::string text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }
// Takes the width from the array itself, so a column's size is not repeated at the call.
template <size_t N>
std::string text(const char (&field)[N]) {
    return text(field, N);
}
// Gives byte access to a row for the columns that are reached by offset. Such an offset depends on
// the record layout and has to change with it.
const char* raw(const void* row) { return static_cast<const char*>(row); }
std::string first(const std::string& s, size_t n) { return s.substr(0, n); }

bool put(FILE* file, const std::string& s) {
    // A short write counts as a failure. Success here may mean no more than that the data reached
    // the stream's buffer, hence the later flush and close checks.
    return std::fwrite(s.data(), 1, s.size(), file) == s.size();
}

// The customer information column named by OPTPLCINF<i>: the column of the
// customer's row in the dictionary table "sales_customer", as text.
std::string customer_info(int i, const std::string& account) {
    char name[16];
    std::snprintf(name, sizeof name, "OPTPLCINF%0i", i);
    const std::string column_name(rtrim(syskey_get(name, "00") ? syskey_get(name, "00") : ""));
    if (column_name.empty()) return "";
    // From here on the description has to be released, so the code below falls through to
    // db_undescribe instead of returning early.
    db_description* d = db_describe("sales_customer", 0);
    if (!d) return "";
    std::string value;
    const db_column* column = db_findcol(d, column_name.c_str());
    if (column && !d->keys.empty()) {
        dir_table table(d->directory.c_str(), d->file.c_str(), 0, 0);
        std::vector<char> row(static_cast<size_t>(d->reclen) + 1, '\0');
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%s", account.c_str());
        // The row is read by the length and position that the dictionary gives, not through
        // slcust_row, so the key may name a column that this code does not know.
        if (table.ok() && ARead(table.handle, 1, key, 1, 0, row.data(), d->reclen) >= 0) {
            const char* at = row.data() + column->position;
            char out[256] = {};
            switch (column->type) {
            case DB_TEXT:
                value = std::string(field_text(at, static_cast<size_t>(column->width)));
                break;
            case DB_LONG: case DB_DIGITS: case DB_TIME: case DB_TIMEDIGITS: case DB_SECONDS: case DB_SHORT:
            case DB_INT: case DB_MINUTES: case DB_TIMEMIN: {
                long n = 0;
                // The stored width decides between a 16-bit and a 32-bit number. It is copied out
                // with memcpy because a column may start at an address that is not aligned for its
                // type.
                if (column->width == 2) {
                    int16_t v;
                    std::memcpy(&v, at, 2);
                    n = v;
                } else {
                    int32_t v;
                    std::memcpy(&v, at, 4);
                    n = v;
                }
                // Whole numbers come out with at least ten digits, zero-filled: 42 becomes
                // "0000000042".
                std::snprintf(out, sizeof out, "%-10.10ld", n);
                value = out;
                break;
            }
            case DB_DOUBLE: case DB_NUMBER2: case DB_MONEY: case DB_NUMBER:
                // Amounts are rounded to whole units and padded on the right to 20 characters.
                std::snprintf(out, sizeof out, "%-20.*f", 0, pellround(field_double(at), 0, 0));
                value = out;
                break;
            // These types share the dictionary's own date text; if it cannot give one, the value
            // stays empty.
            case DB_DATE: case DB_DATEDIGITS: case 53: case 54: case 55: case 56: case 57:
                if (dd_value_text(column, out, sizeof out, at, 0)) value = out;
                break;
            default:
                fpopmsg("Unknown column type");
                break;
            }
        }
    }
    db_undescribe(d);
    return first(value, TPLAN_EXPORT_VALUE_MAX);
}

// The order's own postcode wins. Without one the POSTCODE key decides: 'C' takes the fifth address
// line from its 21st character, 'O' the whole of that line, and another or missing value the
// customer record. The result is trimmed and cut to ten characters.
std::string postcode_of(const ophead_row& h, const ophead_x& hx, const slcust_row& customer) {
    std::string code = std::string(trim(field_text(hx.postcode)));
    if (code.empty()) {
        const char* key = syskey_get("POSTCODE", "00");
        const char mode = key ? key[0] : '\0';
        const std::string line5(field_text(h.address5));
        // The length test is needed because substr throws when its start lies beyond the end of
        // the string.
        if (mode == 'C') code = line5.size() > 20 ? line5.substr(20, 30) : "";
        else if (mode == 'O') code = line5;
        else code = std::string(field_text(raw(&customer) + 769, 33));
    }
    return first(std::string(trim(code)), 10);
}

// The order's data a planning line needs; false after the missing item's
// message and "missing_info" on the system log.
struct export_data {
    // The rows start zeroed, so what read_data does not fill reads as blank: the line rows of an
    // order planned as a whole, for example.
    ophead_row header{};
    ophead_x header_x{};
    opdet_row line{};
    opdet_x line_x{};
    opordtp_row requirement{};
    slcsttp_row customer_tp{};
    slcust_row customer{};
};

// Reads in the order in which the keys become known: the header gives the planning level and the
// customer, and these decide the later reads. The first record that is missing ends the work with
// false.
bool read_data(const std::string& key14, export_data& d) {
    char key[RECORD_KEY_MAX + 1] = {};
    const auto missing = [&](const char* message, const std::string& what) {
        tplan_log_error(fmsg(message, what).c_str());
        tplan_log_error(fmsg("missing_info", key14).c_str());
        return false;
    };
    // The first ten characters of the member key are the order number; the last four are the line,
    // blank for a whole order.
    std::snprintf(key, sizeof key, "%.10s", key14.c_str());
    FXMarkColumns(OPHEAD_FILE, -1);
    if (!FileReadx(OPHEAD_FILE, READ_SLOT, -1, 'D', 1, key, 0, &d.header, &d.header_x, 0, 0, 0))
        return missing("order_missing", key14);
    // At level '1' the full key is also the key of the order line. At another level there is no
    // line to read.
    if (d.header_x.planning_level[0] == '1') {
        std::snprintf(key, sizeof key, "%s", key14.c_str());
        FXMarkColumns(OPDET_FILE, -1);
        if (!FileReadx(OPDET_FILE, READ_SLOT, -1, 'D', 1, key, 0, &d.line, &d.line_x, 0, 0, 0))
            return missing("missing_order_line", key14);
    }
    std::snprintf(key, sizeof key, "%s", key14.c_str());
    if (!FileRead(OPORDTP_FILE, READ_SLOT, 'D', 1, key, 0, &d.requirement, 0)) return missing("missing_tplan", key14);
    std::snprintf(key, sizeof key, "%s", text(d.header.customer).c_str());
    // The customer's message names the customer, as where the build asks
    // for the customer's defaults; "missing_info" names the record.
    if (!FileRead(SLCSTTP_FILE, READ_SLOT, 'D', 1, key, 0, &d.customer_tp, 0))
        return missing("customer_extension", text(d.header.customer));
    std::snprintf(key, sizeof key, "%s", text(d.header.customer).c_str());
    // The result is not tested: an absent customer record does not hold the member back, and its
    // postcode and phone columns simply have nothing to show.
    FileRead(SLCUST_FILE, READ_SLOT, 'D', 1, key, 0, &d.customer, 0);
    return true;
}

// Relies on read_data having succeeded for this member. The columns are set by number, in the
// order of COLUMN_NAMES.
void fill_line(tplan_export_line& line, const optrnsd_row& r, const export_data& d, const std::string& order_ref,
               const std::string& closed) {
    const opordtp_row& tp = d.requirement;
    const char* ctp = raw(&d.customer_tp);
    // Gives each column an empty value first, because tplan_export_write_line refuses a line with
    // a column not set. TYPE and PROD3 to PROD25 keep this blank.
    for (int n = 0; n < TPLAN_EXPORT_COLUMNS; ++n) tplan_export_set_col(line, n, "");
    tplan_export_set_col(line, 1, std::string(1, r.action[0]));
    tplan_export_set_col(line, 2, text(d.header.customer));
    tplan_export_set_col(line, 3, order_ref);
    tplan_export_set_col(line, 4, first(text(d.header.address1), 30));
    std::string bans;
    for (int i = 0; i < 8; ++i) {
        // The bans lie six bytes apart and just the first character of each counts; empty places
        // are skipped, so "A", blank, "C" is sent as "AC".
        const char c = tp.vehicle_bans[6 * i];
        if (c != '\0' && c != ' ') bans += c;
    }
    tplan_export_set_col(line, 5, bans);
    tplan_export_set_col(line, 6, "P" + closed);
    // The record holds both opening times and then both closing times, at 18, 24, 30 and 36, while
    // the file wants them in pairs. That is why the offsets do not rise with the column numbers.
    tplan_export_set_col(line, 7, tplan_export_time(text(ctp + 18, 6)));
    tplan_export_set_col(line, 8, tplan_export_time(text(ctp + 30, 6)));
    tplan_export_set_col(line, 9, tplan_export_time(text(ctp + 24, 6)));
    tplan_export_set_col(line, 10, tplan_export_time(text(ctp + 36, 6)));
    // The first address line went out as NAME, so the second becomes ADDRESS1 and the others move
    // along by one.
    tplan_export_set_col(line, 11, first(text(d.header.address2), 30));
    tplan_export_set_col(line, 12, first(text(d.header.address3), 30));
    tplan_export_set_col(line, 13, first(text(d.header.address4), 30));
    tplan_export_set_col(line, 14, first(text(d.header.address5), 30));
    tplan_export_set_col(line, 15, postcode_of(d.header, d.header_x, d.customer));
    tplan_export_set_col(line, 16, "D");
    tplan_export_set_col(line, 17, tplan_export_time(text(tp.bookin_time)));
    for (int slot = 0; slot < 2; ++slot) {
        char q[32];
        // Adding a half before the cut to a whole number rounds to the nearest one: 7.4 gives 7
        // and 7.5 gives 8.
        std::snprintf(q, sizeof q, "%i", static_cast<int>(tplan_detail_quantity(r, slot) + 0.5));
        tplan_export_set_col(line, 18 + slot, q);
    }
    const int priority = tp.priority;
    // The column holds a single digit, so a priority outside 1 to 9 is sent as blank.
    tplan_export_set_col(line, 43, priority >= 1 && priority <= 9 ? std::string(1, static_cast<char>('0' + priority))
                                                                  : std::string());
    tplan_export_set_col(line, 44, tp.vehicle_type[0] && tp.vehicle_type[0] != ' ' ? std::string(1, tp.vehicle_type[0])
                                                                                   : std::string());
    const std::string account = text(d.header.customer);
    for (int i = 1; i <= 5; ++i) tplan_export_set_col(line, 44 + i, customer_info(i, account));
    tplan_export_set_col(line, 50, first(text(raw(&d.customer) + 190, 30), 30));
}

// After a planning line: the batch number in the transport record, and
// the order's or line's status '1'.
void mark_exported(const std::string& key14, const std::string& batch_number, char level) {
    // Runs inside the transaction of tplan_export_write, so an abort there takes these changes
    // back. A record that cannot be read for update is left as it is, and the others are still
    // tried.
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", key14.c_str());
    opordtp_row tp{};
    if (FileReadRetry(OPORDTP_FILE, LOCK_SLOT, key, &tp, nullptr, TELL_ONCE, 0)) {
        field_set(tp.batch_number, batch_number);
        FileRewrite(OPORDTP_FILE, LOCK_SLOT, &tp);
        FileUnlock(OPORDTP_FILE, LOCK_SLOT);
    }
    // The status belongs where tplan_export_write looks for it: on the line at level '1',
    // otherwise on the order header, whose key is just the first ten characters.
    if (level == '1') {
        opdet_row l{};
        opdet_x lx{};
        FXMarkColumns(OPDET_FILE, -1);
        if (FileReadRetry(OPDET_FILE, LOCK_SLOT, key, &l, &lx, TELL_AND_RETRY, 0)) {
            field_set(lx.planning_status, "1");
            FXMarkColumns(OPDET_FILE, -1);
            FileRewritex(OPDET_FILE, LOCK_SLOT, -1, &l, &lx, nullptr, 0, 0);
            FileUnlock(OPDET_FILE, LOCK_SLOT);
        }
    } else {
        std::snprintf(key, sizeof key, "%.10s", key14.c_str());
        ophead_row h{};
        ophead_x hx{};
        FXMarkColumns(OPHEAD_FILE, -1);
        if (FileReadRetry(OPHEAD_FILE, LOCK_SLOT, key, &h, &hx, TELL_AND_RETRY, 0)) {
            field_set(hx.planning_status, "1");
            FXMarkColumns(OPHEAD_FILE, -1);
            FileRewritex(OPHEAD_FILE, LOCK_SLOT, -1, &h, &hx, nullptr, 0, 0);
            FileUnlock(OPHEAD_FILE, LOCK_SLOT);
        }
    }
}

}  // namespace

const char* tplan_export_column_name(int n) { return n >= 0 && n < TPLAN_EXPORT_COLUMNS ? COLUMN_NAMES[n] : ""; }

// The folder may end in a slash or not: "/out" and "/out/" with "b1" both give "/out/b1.csv", and
// an empty folder gives "b1.csv". The limit counts the extension too, and a refusal leaves out
// empty.
bool tplan_export_file_name(const std::string& path, const std::string& name, std::string& out) {
    const std::string p(rtrim(path));
    const std::string n(rtrim(name));
    std::string full;
    if (p.empty()) full = n + ".csv";
    else if (p.back() == '/') full = p + n + ".csv";
    else full = p + "/" + n + ".csv";
    // A longer name is refused rather than cut: a cut name would write
    // another file than the planner chose.
    if (full.size() > static_cast<size_t>(TPLAN_EXPORT_NAME_MAX)) {
        out.clear();
        return false;
    }
    out = full;
    return true;
}

// Values are written without quotes, so a comma inside one would shift the columns after it. It is
// replaced by the first character of OPTPLCOMMA, or by a blank when that is unset. An empty value
// still counts as given; a column number out of range changes nothing and returns 0.
int tplan_export_set_col(tplan_export_line& line, int n, const std::string& value) {
    if (n < 0 || n >= TPLAN_EXPORT_COLUMNS) return 0;
    const char* key = syskey_get("OPTPLCOMMA", "10");
    const char replacement = key && key[0] && key[0] != ' ' ? key[0] : ' ';
    std::string v = first(value, TPLAN_EXPORT_VALUE_MAX);
    for (char& c : v)
        if (c == ',') c = replacement;
    line.values[n] = v;
    line.given[n] = true;
    return 1;
}

// Returns 0 either for an incomplete line, which is left as it was, or for a failed write. Once
// the text is put together the line is reset, so it must be filled again before another use, even
// after a failed write.
int tplan_export_write_line(tplan_export_line& line, FILE* file) {
    for (bool g : line.given)
        if (!g) return 0;
    std::string out;
    for (int n = 0; n < TPLAN_EXPORT_COLUMNS; ++n) {
        if (n) out += ',';
        out += line.values[n];
    }
    out += '\n';
    line = tplan_export_line{};
    return put(file, out) ? 1 : 0;
}

// Needs nothing but the reference, so a member can be withdrawn even when its order is no longer
// on file. "T" in TYPE together with action "D" sets it apart from a planning line, whose TYPE is
// blank.
int tplan_export_delete_line(FILE* file, const std::string& order_reference) {
    tplan_export_line line;
    for (int n = 0; n < TPLAN_EXPORT_COLUMNS; ++n) tplan_export_set_col(line, n, "");
    tplan_export_set_col(line, 0, "T");
    tplan_export_set_col(line, 1, "D");
    tplan_export_set_col(line, 3, order_reference);
    return tplan_export_write_line(line, file);
}

std::string tplan_export_order_ref(const std::string& key14, int max_length) {
    char padded[15];
    std::snprintf(padded, sizeof padded, "%-14.14s", key14.c_str());
    const std::string order(padded, 10);
    const std::string line(trim(std::string_view(padded + 10, 4)));
    const size_t n = max_length >= 1 && max_length <= 10 ? static_cast<size_t>(max_length) : 10;
    return order.substr(0, n) + line;
}

// Takes a mask with one character for each weekday and puts '3' on the days that fall in a
// forbidden period within the window. Without a code, or when a date cannot be split, the mask
// comes back merely padded or cut to seven characters.
std::string tplan_closed_days(const std::string& code, const std::string& days, long plan_date, long window_end) {
    char padded[8];
    std::snprintf(padded, sizeof padded, "%-7.7s", days.c_str());
    std::string result(padded, 7);
    const std::string c(rtrim(code));
    if (c.empty()) return result;
    int first_year = 0;
    int last_year = 0;
    int month = 0;
    int day = 0;
    if (!dayparts(plan_date, first_year, month, day) || !dayparts(window_end, last_year, month, day)) return result;
    // The periods are kept in one record per year under the code and two year digits. A window
    // from 30/12/24 to 06/01/25 with code "UK" reads "UK24" and "UK25"; a year without a record is
    // passed over.
    for (int year = first_year; year <= last_year; ++year) {
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%s%02i", c.c_str(), year % 100);
        opforbid_row f{};
        if (!FileRead(OPFORBID_FILE, READ_SLOT, 'D', 1, key, 0, &f, 0)) continue;
        for (int i = 0; i < 10; ++i) {
            // A record has room for ten periods: ten start dates of nine characters from 35, then
            // the ten end dates from 125. A period counts only when both dates are valid.
            const std::string from_text = text(raw(&f) + 35 + 9 * i, 9);
            const std::string to_text = text(raw(&f) + 125 + 9 * i, 9);
            if (from_text.empty() && to_text.empty()) continue;
            const long from = datchk(from_text);
            const long to = datchk(to_text);
            if (from <= 0 || to <= 0) continue;
            // Every period that overlaps the window counts, one that spans
            // the whole window too.
            if (from > window_end || to < plan_date) continue;
            // Cuts the period to the window: with a window from 10/01/24 to 17/01/24, a period
            // from 15/01/24 to 20/01/24 marks the 15th to the 17th.
            const long start = from > plan_date ? from : plan_date;
            const long end = to < window_end ? to : window_end;
            // Seven days cover every weekday, so a longer period would just set the same
            // characters again. In a window longer than a week two dates share a character, and a
            // forbidden period on either marks it.
            for (long d = start; d <= end && d < start + 7; ++d) result[static_cast<size_t>(weekday(d))] = '3';
        }
    }
    return result;
}

std::string tplan_export_time(const std::string& time) {
    if (rtrim(time).empty()) return "";
    int minutes = -1;
    // Text that is not a time gives an empty column instead of a made-up hour. Otherwise 545
    // minutes becomes "0905", without a colon.
    if (!time_parse_minutes(time, &minutes) || minutes < 0) return "";
    char out[24];
    std::snprintf(out, sizeof out, "%02i%02i", minutes / 60, minutes % 60);
    return out;
}

// Takes over the open file and closes it whatever the outcome. Returns 1 when file and tables
// agree that the batch was sent, otherwise 0 after a message. On success the caller's row carries
// status '1'; on failure it keeps the status it came with.
int tplan_export_write(tpexpb_row& batch, FILE* file, const std::string& file_name) {
    const long plan_date = batch.plan_date;
    const long window_end = tplan_window_end(plan_date);
    const int max_length = tplan_max_order_length("10");
    const std::string batch_number = text(batch.batch_number);
    dbi_transaction transaction;
    bool written = true;

    std::string header;
    for (int n = 0; n < TPLAN_EXPORT_COLUMNS; ++n) {
        if (n) header += ',';
        header += COLUMN_NAMES[n];
    }
    written = put(file, header + "\n");

    // Kept from before the change, since it selects the members below and is put back if the batch
    // cannot be rewritten.
    const char batch_status = batch.status[0];
    for (const optrnsd_row& r : tplan_batch_members(batch_number.c_str())) {
        // The first failed write ends the loop, so a later success cannot cover it up and no more
        // members are marked.
        if (!written) break;
        const std::string key14(field_text(r.trans_key, 14));
        if (r.action[0] == 'D') {
            written = tplan_export_delete_line(file, tplan_export_order_ref(key14, max_length)) != 0;
            continue;
        }
        export_data d;
        if (!read_data(key14, d)) continue;
        const char level = d.header_x.planning_level[0];
        const char status = level == '1' ? d.line_x.planning_status[0] : d.header_x.planning_status[0];
        // A batch of status '0' sends the members whose own status is '1', and one of status '3'
        // sends its live members whatever their status. Under another batch status the file
        // receives just the delete lines.
        if (!((batch_status == '0' && status == '1') || batch_status == '3')) continue;
        const std::string order_ref = tplan_export_order_ref(key14, max_length);
        if (order_ref.size() > static_cast<size_t>(ORDER_REF_MAX)) {
            tplan_log_error(fmsg("order_ref_too_long", key14).c_str());
            continue;
        }
        // The weekday mask is passed untrimmed because its blanks hold the places of the days.
        const std::string closed = tplan_closed_days(text(raw(&d.customer_tp) + 150, 4),
                                                     std::string(field_text(raw(&d.customer_tp) + 10, 7)), plan_date,
                                                     window_end);
        tplan_export_line line;
        fill_line(line, r, d, order_ref, closed);
        written = tplan_export_write_line(line, file) != 0;
        // Marking comes after the line is written, so a member whose line failed is not recorded
        // as sent.
        if (written) mark_exported(key14, batch_number, level);
    }

    // A full disk may show up only when buffered data goes out, so the flush and the close both
    // have to succeed before anything is committed.
    if (written) written = std::fflush(file) == 0 && !std::ferror(file);
    const bool closed = tclose(file) == 0;
    if (!written || !closed) {
        // Takes back the marks made for lines already written, since the file as a whole cannot be
        // relied on.
        transaction.abort();
        FileUnlock(TPBATCH_FILE, LOCK_SLOT);
        fpopmsg("export_write_failed", file_name);
        return 0;
    }
    field_set(batch.status, "1");
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", batch_number.c_str());
    tpexpb_row stored{};
    bool done = true;
    if (FileRead(TPBATCH_FILE, LOCK_SLOT, 'D', 1, key, 1, &stored, 0)) done = FileRewrite(TPBATCH_FILE, LOCK_SLOT, &batch);
    FileUnlock(TPBATCH_FILE, LOCK_SLOT);
    if (!done) {
        // The error number is saved first, because the abort does database work of its own and
        // could replace it before the message is shown.
        const int status = errcode;
        transaction.abort();
        field_set(batch.status, std::string(1, batch_status));
        fpopmsg("batch_write_failed", batch_number, status);
        return 0;
    }
    transaction.commit();
    return 1;
}
