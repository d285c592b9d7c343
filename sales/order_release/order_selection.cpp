// The selection of the orders a release run works on: by ranges through
// the indexed store or through the SQL back end, or by order numbers typed
// on a form. Headers are read without locks; nothing but the run's work
// file is written.
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/orders/order_records/order_records.h"
#include "platform/base/dates.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/screen_helpers/screen_helpers.h"
#include "sales/order_release/order_release.h"

namespace {

constexpr const char* MAIN = "main";
constexpr const char* SELECT = "select_orders";
constexpr int SELECT_MAX = 20;

// The copy is bounded by the field's declared width and loses its trailing spaces, so a padded
// record field compares equal to the same value typed on a form. The template below takes the
// width from the array itself.
std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }
template <size_t N>
std::string text_of(const char (&field)[N]) {
    return text_of(field, N);
}

bool is_blank(const char* s) { return trim(s ? s : "").empty(); }

// Whether value lies within from..to; a blank bound sets no limit, an upper
// bound of high characters neither.
bool within(const std::string& value, const char* from, const char* to) {
    if (!is_blank(from) && _scomp(value, rtrim(from)) < 0) return false;
    // Both bounds are inclusive: a value equal to either one passes. The first byte alone marks
    // the upper bound as open, which matches the way check_answers fills a blank bound with high
    // characters. The casts to unsigned char keep the comparison independent of the sign of plain
    // char.
    if (!is_blank(to) && static_cast<unsigned char>(to[0]) != static_cast<unsigned char>(HighChar()) &&
        _scomp(value, rtrim(to)) > 0)
        return false;
    return true;
}

std::string high_text(size_t n) { return std::string(n, HighChar()); }

void show_count(const release_run& run) {
    char shown[16];
    std::snprintf(shown, sizeof shown, "%10d", run.number_read);
    putfield(MAIN, "number_read", shown);
    flushscr();
}

void show_in_progress() {
    putfield(MAIN, "msg_1", fmsg("run_in_progress", fmsg("orders_read")));
    flushscr();
}

// Writes one order number per line, the form order_loop in release_run.cpp reads back. Without an
// open work file it does nothing.
void write_order(release_run& run, const ophead_row& h) {
    if (run.work) std::fprintf(run.work, "%s\n", std::string(field_text(h.order_number, 10)).c_str());
}

// The file must be closed before order_loop opens it again by its path for reading. Clearing the
// pointer turns a second call into a no-op.
void close_work(release_run& run) {
    if (run.work) tclose(run.work);
    run.work = nullptr;
}

tplan_ranges transport_ranges(const release_run& run) {
    tplan_ranges r;
    std::snprintf(r.batch_from, sizeof r.batch_from, "%s", std::string(rtrim(run.a.tp.batch_from)).c_str());
    std::snprintf(r.batch_to, sizeof r.batch_to, "%s", std::string(rtrim(run.a.tp.batch_to)).c_str());
    std::snprintf(r.load_from, sizeof r.load_from, "%s", std::string(rtrim(run.a.tp.load_from)).c_str());
    std::snprintf(r.load_to, sizeof r.load_to, "%s", std::string(rtrim(run.a.tp.load_to)).c_str());
    return r;
}

// The transport test of an order: carrier and delivery method within their
// ranges, its transport details within the batch and load ranges. 0
// passes; else the message key of the first range it fails.
const char* transport_failure(const release_run& run, const ophead_row& h) {
    if (!within(text_of(h.carrier), run.a.tp.carrier_from, run.a.tp.carrier_to)) return "carrier_out_of_range";
    if (!within(text_of(h.delivery_method), run.a.tp.delivery_from, run.a.tp.delivery_to))
        return "deliver_out_of_range";
    // A scanned row comes without the extension that order_in_ranges takes, so the order is read
    // again here into local structures. An order that can't be read counts as outside the batch
    // range.
    ophead_row header{};
    ophead_x x{};
    if (!ophead_read(-1, text_of(h.order_number).c_str(), 0, header, x)) return "batch_out_of_range";
    int reason = 0;
    if (order_in_ranges(transport_ranges(run), header, x, nullptr, nullptr, &reason, 0)) return nullptr;
    // Only reason 2 is reported as the load range; each other failure falls to the batch message.
    return reason == 2 ? "load_out_of_range" : "batch_out_of_range";
}

// Compares digits as characters, both ends included. With the range 2-3, '2' and '3' pass and '4'
// fails. check_answers lets no upper end above '4' through.
bool status_within(const release_run& run, char status) {
    return status >= run.a.status_from && status <= run.a.status_to;
}

// Compares day numbers. check_answers has set day1 and day2 beforehand, with 0 and 999999 for
// blank dates, so both ends can be tested without a blank case.
bool due_within(const release_run& run, const ophead_row& h) {
    const long day = datchk(field_text(h.date_required, 11));
    return day >= run.a.day1 && day <= run.a.day2;
}

}  // namespace

// Scans the headers upward from order1 and writes those that pass each test to the work file. It
// relies on check_answers having filled the upper bounds and day numbers in run.a.
void allord(release_run& run) {
    show_in_progress();
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%-10.10s", run.a.order1);
    ophead_row h{};
    int status = ARead(run.header, DBI_EQUAL, key, 1, 0, &h, sizeof h);
    // No order need have exactly the number given as lower bound; the scan then begins with the
    // next one after it.
    if (status < 0) status = ARead(run.header, DBI_NEXT, key, 1, 0, &h, sizeof h);
    for (; status >= 0; status = ARead(run.header, DBI_NEXT, key, 1, 0, &h, sizeof h)) {
        const std::string number = text_of(h.order_number);
        // The keys rise, so the first number above the upper bound ends the scan. The later tests
        // concern values the scan isn't ordered by, and skip just the one order.
        if (!within(number, nullptr, run.a.order2)) break;
        if (!within(text_of(h.cust_alpha), run.a.alpha1, run.a.alpha2)) continue;
        if (run.s.original_orders && !within(text_of(h.statement_account), run.a.cusno1, run.a.cusno2)) continue;
        if (!due_within(run, h)) continue;
        if (run.s.transport && transport_failure(run, h)) continue;
        // Counted before the status test: number_read takes in orders that met the other ranges
        // but whose status keeps them out of the work file.
        ++run.number_read;
        show_count(run);
        if (status_within(run, h.status[0])) write_order(run, h);
    }
    close_work(run);
    // The filters were put on this handle by check_answers. release_order reads through the same
    // handle afterwards, so they must not outlast the scan.
    if (run.s.original_orders) dbi_clrfltr(run.header);
}

void allord_db(release_run& run) {
    show_in_progress();
    // An open upper bound becomes ten high characters, the full width of an order number, because
    // the SQL condition needs an actual value to compare with. The answer itself holds only eight
    // of them when it was left blank.
    const std::string to = is_blank(run.a.order2) || static_cast<unsigned char>(run.a.order2[0]) ==
                                                          static_cast<unsigned char>(HighChar())
                               ? high_text(10)
                               : std::string(rtrim(run.a.order2));
    const std::string from(rtrim(run.a.order1));
    const char status_from[2] = {run.a.status_from, '\0'};
    const char status_to[2] = {run.a.status_to, '\0'};
    char q[4][64] = {};
    const char* values[4] = {status_from, status_to, from.c_str(), to.c_str()};
    for (int i = 0; i < 4; ++i) {
        // Each value passes through DBStringToSQL before it is put between quotes in the
        // condition. A value it can't convert ends the run before a row has been read.
        if (DBStringToSQL(q[i], sizeof q[i], values[i], -1) < 0) {
            fpopmsg("syntax_error");
            finish(1);
        }
    }
    // Four converted values of at most 63 characters and 75 characters of fixed text make 327, so
    // the condition is not cut.
    char condition[512];
    std::snprintf(condition, sizeof condition,
                  "status >= '%s' AND status <= '%s' AND order_number >= '%s' AND order_number <= '%s'", q[0], q[1],
                  q[2], q[3]);
    if (DBFilter(run.header, condition) < 0) {
        fpopmsg("syntax_error");
        finish(1);
    }
    char key[RECORD_KEY_MAX + 1] = {};
    ophead_row h{};
    for (int status = ARead(run.header, DBI_FIRST, key, 1, 0, &h, sizeof h); status >= 0;
         status = ARead(run.header, DBI_NEXT, key, 1, 0, &h, sizeof h)) {
        if (!within(text_of(h.order_number), nullptr, run.a.order2)) break;
        if (!within(text_of(h.cust_alpha), run.a.alpha1, run.a.alpha2)) continue;
        if (!due_within(run, h)) continue;
        write_order(run, h);
        ++run.number_read;
        show_count(run);
    }
    close_work(run);
    DBFilter(run.header, "");
}

// Returns 1 when the clerk leaves with F1, with the work file closed and nothing written to it,
// and 9 once the numbers are accepted and written. The caller goes back to the parameter screen on
// 1.
int selord(release_run& run) {
    openform(SELECT);
    int first = 0, last = 0;
    int rows = arraylim("order", &first, &last);
    if (rows < 0) rows = 0;
    if (rows > SELECT_MAX) rows = SELECT_MAX;
    // Each entry holds the ten characters of an "S10" field and a terminator. The vector keeps its
    // size from here on, so the pointers bound to the fields stay valid through the loop.
    std::vector<std::array<char, 11>> orders(static_cast<size_t>(rows));
    for (auto& o : orders) o.fill('\0');
    int start = 1;
    for (;;) {
        for (int i = 0; i < rows; ++i) usefield(i + 1, "order", i + 1, field_ref(orders[i].data(), orders[i].size()), "S10");
        fkeys(fmsg("f9_accept"));
        keys_allow_only({1, 9});
        keys_apply();
        const int k = newget(start, 0);
        if (k == 1) {
            closform(SELECT);
            close_work(run);
            return 1;
        }
        if (k != 9) continue;
        int bad = 0;
        // The checks stop at the first row at fault. Rows count from 0 and fields from 1, so bad
        // is the number of the field the cursor returns to. Blank rows are skipped, and a wholly
        // blank form is accepted with no orders.
        for (int i = 0; i < rows && !bad; ++i) {
            const std::string number(rtrim(orders[i].data()));
            if (number.empty()) continue;
            ophead_row h{};
            ophead_x x{};
            const char* message = nullptr;
            // The order of the tests decides the message. An order of status '5' without hold 'H'
            // is "not_stopped"; with 'H' it goes on to the status range, which ends at '4' or
            // lower, and is reported as "not_in_range".
            if (!ophead_read(run.header, number.c_str(), 0, h, x))
                message = "not_on_file";
            else if (h.status[0] > '4' && h.hold[0] != 'H')
                message = "not_stopped";
            else if (!status_within(run, h.status[0]))
                message = "not_in_range";
            else if (run.s.transport)
                message = transport_failure(run, h);
            if (message) {
                fpopmsg(message, number);
                bad = i + 1;
            }
        }
        if (bad) {
            start = bad;
            continue;
        }
        break;
    }
    closform(SELECT);
    // show_in_progress and show_count write to the main form, so it is made current again once the
    // selection form has closed.
    useform(MAIN);
    show_in_progress();
    for (int i = 0; i < rows; ++i) {
        const std::string number(rtrim(orders[i].data()));
        if (number.empty()) continue;
        // Only the number is needed from here on, so an otherwise empty header carries it to
        // write_order. Numbers are written in the order of the rows, and one typed twice is
        // written twice.
        ophead_row h{};
        std::snprintf(h.order_number, sizeof h.order_number, "%-10.10s", number.c_str());
        write_order(run, h);
        ++run.number_read;
        show_count(run);
    }
    close_work(run);
    return 9;
}
