// op_release_stopped_orders: the release of stopped orders. The clerk
// gives the ranges (or the order numbers) and answers; the run selects the
// orders into a work file of its own, then releases them one at a time,
// each in a transaction of its own, and logs every change of status.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currencies.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/credit_check/credit_check.h"
#include "common/screens/startup/programs.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "platform/base/dates.h"
#include "platform/base/env.h"
#include "platform/base/files.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/print/runlog.h"
#include "platform/screen/screen.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/audit/column_audit.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_forms.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/narrative_codes.h"
#include "records/services/record_services.h"
#include "records/services/using.h"
#include "sales/back_orders/back_orders.h"
#include "sales/order_release/order_release.h"
#include "tables/sales_legal_paper.h"

namespace {

constexpr const char* MAIN = "main";
constexpr const char* LOG_FORM = "sys_form";
constexpr int HEADER_SLOT = 2;
constexpr int LEGAL_HEADER = 8;
constexpr char AUDIT_OPHEAD = static_cast<char>(OPHEAD_FILE);
constexpr int CUSTOMER_FILE = 18;
constexpr int STOCK_FILE_NO = 8;

std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }
template <size_t N>
std::string text_of(const char (&field)[N]) {
    return text_of(field, N);
}

bool is_blank(const char* s) { return trim(s ? s : "").empty(); }
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// A key that isn't set reads as an empty string, and surrounding spaces are dropped, so callers
// can compare with "YES" or "NO" directly.
std::string key_text(const char* name) {
    const char* v = syskey_get(name, "00");
    return std::string(trim(v ? v : ""));
}

// ---------------------------------------------------------------- the run log

int spool = -1;

// The work file of the run, removed however the run ends.
std::string work_file;
// Runs as the program's finish handler and is also called directly. Clearing the name makes a
// later call do nothing, and before a work file has been created the name is still empty.
void remove_work_file() {
    if (!work_file.empty()) file_remove(db_resolve_path(work_file));
    work_file.clear();
}

// Prints the section on the run's spool and on the system log.
void log_both(const char* section, const std::vector<print_pair>& spool_fields,
              const std::vector<print_pair>& log_fields) {
    errcode_kept kept;
    // The run goes on without a spool when none could be opened; the section then reaches the
    // system log alone.
    if (spool > 0) {
        useprint(LOG_FORM, spool);
        printfld_list(section, spool_fields);
        endprint(LOG_FORM);
    }
    // The system log is opened and closed around each section, so it isn't held open while orders
    // are being released.
    sysopen();
    useprint(LOG_FORM);
    printfld_list(section, log_fields);
    endprint(LOG_FORM);
    sysclose();
}

// Prints on the system log alone. release_order uses it for orders it finds locked, which
// therefore don't appear on the run's spool.
void log_system(const char* section, const std::vector<print_pair>& fields) {
    errcode_kept kept;
    sysopen();
    useprint(LOG_FORM);
    printfld_list(section, fields);
    endprint(LOG_FORM);
    sysclose();
}

// Names the statuses release_order can give an order, '2' to '5'. Another status gives an empty
// text, and a long message is cut to 79 characters.
std::string status_text(char status) {
    const char* key = status == '2'   ? "credit_stopped"
                      : status == '3' ? "credit_stop_border"
                      : status == '4' ? "back_order"
                      : status == '5' ? "awaiting_despatch"
                                      : "";
    std::string t = *key ? fmsg(key) : std::string();
    if (t.size() > 79) t.resize(79);
    return t;
}

std::string count_text(int n) {
    char b[16];
    std::snprintf(b, sizeof b, "%10d", n);
    return b;
}

// ---------------------------------------------------------------- settings and tables

void open_tables(release_run& run) {
    // The three handles are used for the whole run. Without stock installed the stock handle stays
    // -1, which the later code tests before it touches stock.
    run.header = FileOpen(OPHEAD_FILE, HEADER_SLOT);
    run.line = FileOpen(OPDET_FILE, HEADER_SLOT);
    run.stock = run.s.stock_installed ? FileOpen(STOCK_FILE_NO, HEADER_SLOT) : -1;
    if (run.header < 0 || run.line < 0 || (run.s.stock_installed && run.stock < 0)) {
        // Names the first table that failed, in the order they were opened.
        fpopmsg("file_open_failed", run.header < 0 ? "ophead.m" : run.line < 0 ? "opdet.m" : "stock.m");
        finish(1);
    }
}

// ---------------------------------------------------------------- the parameter screen

// The prompts stand where a label would, so they end beside their answer
// as the form's own labels do.
void put_prompt(const char* field, const std::string& prompt) {
    // Shorter prompts are filled on the left to 31 characters: one of 20 gets 11 spaces in front.
    // A prompt of 31 or more goes out unchanged.
    constexpr size_t width = 31;
    putfield(MAIN, field, prompt.size() < width ? std::string(width - prompt.size(), ' ') + prompt : prompt);
}

void show_prompts(const release_run& run) {
    if (run.s.partial_release) {
        put_prompt("cr_check_prompt", fmsg("cr_check_prompt_2"));
        put_prompt("partial_prompt", fmsg("partial_prompt"));
    } else {
        put_prompt("cr_check_prompt", fmsg("cr_check_prompt_1"));
    }
    if (run.s.transport) {
        put_prompt("carrier_range_prompt", fmsg("tp_carrier_rnge_prpt"));
        put_prompt("del_range_prompt", fmsg("tp_del_meth_prpt"));
        put_prompt("batch_range_prompt", fmsg("tp_batch_rnge_prpt"));
        put_prompt("load_range_prompt", fmsg("tp_load_rnge_prpt"));
    }
}

// The field numbers of the screen, as bound.
struct screen_fields {
    // Bound numbers begin at 1, so 0 marks a field that the settings leave off the screen.
    int select = 0, status = 0, interact = 0, credit = 0, partial = 0, transport = 0;
};

// Numbers the fields with a running counter, so each optional block shifts those after it. The
// credit question is field 10 in both forms; the transport block begins at 11, or at 12 when
// partial release adds its own question. Code that sends the cursor somewhere must use the numbers
// returned here.
screen_fields bind_fields(release_run& run) {
    release_answers& a = run.a;
    screen_fields f;
    int n = 1;
    f.select = n;
    usefield(n++, "select", 0, a.select, "L1");
    usefield(n++, "order1", 0, a.order1, "S10");
    usefield(n++, "order2", 0, a.order2, "S10");
    usefield(n++, "alpha1", 0, a.alpha1, "S8");
    usefield(n++, "alpha2", 0, a.alpha2, "S8");
    usefield(n++, "date1", 0, a.date1, "D8");
    usefield(n++, "date2", 0, a.date2, "D8");
    f.status = n;
    usefield(n++, "status", 0, a.status, "S3");
    f.interact = n;
    usefield(n++, "interact", 0, a.interact, "L1");
    f.credit = n;
    if (run.s.partial_release) {
        usefield(n++, "cr_check_2", 0, a.cr_check_2, "S1");
        f.partial = n;
        usefield(n++, "partial", 0, a.partial, "L1");
    } else {
        usefield(n++, "cr_check", 0, a.cr_check, "L1");
    }
    if (run.s.transport) {
        // The eight fields that follow must keep the order op_release_tp_ranges_check counts them
        // in, because its result is added to this first number.
        f.transport = n;
        usefield(n++, "carrier_range_from", 0, a.tp.carrier_from, "S3");
        usefield(n++, "carrier_range_to", 0, a.tp.carrier_to, "S3");
        usefield(n++, "del_range_from", 0, a.tp.delivery_from, "S3");
        usefield(n++, "del_range_to", 0, a.tp.delivery_to, "S3");
        usefield(n++, "batch_range_from", 0, a.tp.batch_from, "S8");
        usefield(n++, "batch_range_to", 0, a.tp.batch_to, "S8");
        usefield(n++, "load_range_from", 0, a.tp.load_from, "S8");
        usefield(n++, "load_range_to", 0, a.tp.load_to, "S8");
    }
    if (run.s.original_orders) {
        usefield(n++, "convert_fwd", 0, a.convert_fwd, "Y1");
        usefield(n++, "cusno1", 0, a.cusno1, "S8");
        usefield(n++, "cusno2", 0, a.cusno2, "S8");
    }
    return f;
}

// A site marks a field it wants filled in by a marker field of that name
// with "_required" after it on its own form "main".
bool required(const char* field) { return field_enquiry_ok(MAIN, (std::string(field) + "_required").c_str()) != 0; }

// The checks of F9, in their order: 0 when all pass, else the field to go
// back to (after the message).
int check_answers(release_run& run, const screen_fields& f) {
    release_answers& a = run.a;
    // Answers are lowered in place, so the rest of the program has only 'y' and 'n' to test for.
    a.select[0] = lower(a.select[0]);
    if (a.select[0] != 'y' && a.select[0] != 'n') {
        fpopmsg("invalid_select");
        return f.select;
    }
    std::string status(trim(a.status));
    if (status.empty()) {
        if (required("status")) {
            fpopmsg("field_blank");
            return f.status;
        }
        // A blank status stands for the whole range of stopped orders, and the clerk is shown what
        // was assumed.
        status = "1-4";
        field_set(a.status, status);
        putfield(MAIN, "status", status);
    }
    if (status.size() == 3) {
        if (status[1] != '-') {
            fpopmsg("invalid_char");
            return f.status;
        }
        // The three tests together keep both ends within '1' to '4' and in rising order. "2-4"
        // gives '2' and '4'; "3-2" is refused because '2' is below '3'.
        if (status[0] < '1' || status[2] > '4' || status[2] < status[0]) {
            fpopmsg("invalid_range");
            return f.status;
        }
        a.status_from = status[0];
        a.status_to = status[2];
    } else if (status.size() == 1 && status[0] >= '1' && status[0] <= '4') {
        // A single digit is a range of one status: "3" sets both ends to '3'.
        a.status_from = a.status_to = status[0];
    } else {
        fpopmsg("invalid_range");
        return f.status;
    }
    if (is_blank(a.interact)) {
        if (required("interact")) {
            fpopmsg("field_blank");
            return f.interact;
        }
        field_set(a.interact, "y");
    }
    a.interact[0] = lower(a.interact[0]);
    if (a.interact[0] != 'y' && a.interact[0] != 'n') {
        fpopmsg("invalid_select");
        return f.interact;
    }
    if (run.s.partial_release) {
        // Blank is accepted and asks for no check, as '2' does: credit_check_asked looks only for
        // '1' and '3'.
        const char c = a.cr_check_2[0];
        if (c != '\0' && c != ' ' && c != '1' && c != '2' && c != '3') {
            poplist_keys({fmsg("cr_check_mesg1"), fmsg("cr_check_mesg2"), fmsg("press_return")}, {});
            return f.credit;
        }
        // Lowered for partial_mark in release_lines.cpp, which looks for 'y' alone; blank and 'n'
        // both leave partial release off.
        a.partial[0] = lower(a.partial[0]);
        const char p = a.partial[0];
        if (p != '\0' && p != ' ' && p != 'y' && p != 'n') {
            poplist_keys({fmsg("partial_select"), fmsg("press_return")}, {});
            return f.partial;
        }
    } else {
        a.cr_check[0] = lower(a.cr_check[0]);
        const char c = a.cr_check[0];
        if (c != '\0' && c != ' ' && c != 'y' && c != 'n') {
            fpopmsg("invalid_select");
            return f.credit;
        }
    }
    // The ranges are worked out only for a selection by range. Orders typed by number are held
    // against the status range and, where in use, the transport ranges.
    if (a.select[0] == 'y') {
        // Day 0 and day 999999 stand for open ends, so due_within can compare without asking
        // whether a date was given.
        a.day1 = is_blank(a.date1) ? 0 : datchk(a.date1);
        a.day2 = is_blank(a.date2) ? 999999 : datchk(a.date2);
        const char high = HighChar();
        // Eight high characters mark an upper bound as open. within() looks at the first of them
        // only, and allord_db lengthens the order number's bound to ten.
        if (is_blank(a.order2)) std::memset(a.order2, high, 8), a.order2[8] = '\0';
        if (is_blank(a.alpha2)) std::memset(a.alpha2, high, 8), a.alpha2[8] = '\0';
        if (is_blank(a.cusno2)) std::memset(a.cusno2, high, 8), a.cusno2[8] = '\0';
        if (run.s.original_orders) {
            // The clerk may press F9 several times before all checks pass, so the filters of an
            // earlier try are cleared before new ones are defined. They take in statuses '1' to
            // '4' whatever range was given; allord narrows that with status_within.
            dbi_clrfltr(run.header);
            dbi_deffltr(run.header, "status", DBI_GE, "1");
            dbi_deffltr(run.header, "status", DBI_LE, "4");
            db_filter_range(run.header, "statement_customer", a.cusno1, a.cusno2);
            db_filter_range(run.header, "alpha", a.alpha1, a.alpha2);
            db_filter_range(run.header, "customer_order_no", a.order1, a.order2);
        }
    }
    if (run.s.transport) {
        int field = 0;
        // Turns the position within the transport block, 1 to 8, into a screen field. With the
        // block at 11, a fault in position 3, the lower delivery method, gives field 13.
        if (!op_release_tp_ranges_check(a.tp, &field)) return f.transport + field - 1;
    }
    return 0;
}

// The screen: true when the run is to start, false on F1.
bool parameter_screen(release_run& run, int& start) {
    // The fields are bound again on each pass, and start carries the cursor position in and out: a
    // failed check puts its field there, and the next pass opens on it. Keys other than F1 and F9
    // just repeat the loop.
    useform(MAIN);
    show_prompts(run);
    for (;;) {
        const screen_fields f = bind_fields(run);
        fkeys(fmsg("f9_accept"));
        keys_allow_only({1, 9});
        keys_apply();
        const int k = newget(start, 0);
        if (k == 1) return false;
        if (k != 9) continue;
        const int bad = check_answers(run, f);
        if (bad == 0) return true;
        start = bad;
    }
}

// ---------------------------------------------------------------- one order

// conflict: a write met the lock of another process that waits for a row
// this run held; the order's transaction is gone and it may be tried again.
enum class order_result { passed, done, locked, conflict, failed };

// Lets go of the header, its legal paper record and the stock row. Each way out of release_order
// after the header was read goes through here, and where the transaction is aborted or committed,
// that comes first.
void unlock_order(const release_run& run) {
    dbi_unlock(run.header, 0);
    lp_record_unlock(HEADER_SLOT, LEGAL_HEADER);
    if (run.stock >= 0) dbi_unlock(run.stock, 0);
}

// Without partial release the answer is a plain 'y'. With it, '1' checks each order and '3' checks
// all but those of status '4', so a back order isn't held up by a check there.
bool credit_check_asked(const release_run& run, char status) {
    if (!run.s.partial_release) return run.a.cr_check[0] == 'y';
    return run.a.cr_check_2[0] == '1' || (run.a.cr_check_2[0] == '3' && status != '4');
}

// Reads the credit limit of the order's statement customer: -1 when the
// customer is not on file.
double statement_limit(release_run& run, const ophead_row& h) {
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%-8.8s", h.statement_account);
    // Emptied first, so that no limit or currency of the previous order's customer is left over.
    // The credit exposure and the partial release both read run.customer later.
    run.customer = slcust_row{};
    run.customer_found = false;
    const int ch = FileOpen(CUSTOMER_FILE, 1);
    if (ch >= 0 && ARead(ch, DBI_EQUAL, key, 1, 0, &run.customer, sizeof run.customer) >= 0) {
        run.customer_found = true;
        return run.customer.credit_limit;
    }
    run.customer = slcust_row{};
    return -1;
}

bool credit_stopped(release_run& run, const ophead_row& h, double value, double& limit) {
    // Without a check the run lifts no credit stop: an order stopped for
    // credit stays stopped until a check clears it.
    if (!credit_check_asked(run, h.status[0])) return h.status[0] == '2' || h.status[0] == '3';
    bool stop = false;
    // A limit of 0 or more leads to a check. limit is a reference: the exposure calculation may
    // replace it with the limit of the customer it finds, converted to that customer's currency,
    // and release_order then stores it in the header.
    if (limit >= 0) {
        if (run.s.credit_general || run.s.letters) {
            double exposure = 0;
            stop = sl_credit_check(text_of(h.customer).c_str(), text_of(h.statement_account).c_str(), value,
                                   &exposure, value) != 0;
        } else {
            stop = op_release_credit_exposure(run, h, value, limit);
        }
        // The exposure calculation may have put a negative limit of another account here. -1 stops
        // the order and -2 lets it through, whatever the sums said; both marks come through
        // unchanged because only limits above 0 are converted.
        if (limit == -1) stop = true;
        if (limit == -2) stop = false;
        return stop;
    }
    // Reached with a limit that was negative from the start. -1, which also stands for a customer
    // not on file, stops the order; -2 passes without a check.
    return limit == -1;
}

void log_write_failure(const std::string& number, int status) {
    printlog(std::string("release_stopped_ords : ") + fmsg("order_write_failed", number, status));
}

// The last status of a failed order, for the run log of its last try.
int last_failure = 0;

// Keeps the status for the log and sorts the outcome. Only LOCKED is worth another try; each other
// status ends the order as failed.
order_result failure(int status) {
    last_failure = status;
    return status == LOCKED ? order_result::conflict : order_result::failed;
}

// Takes one order through the release: lock and read, release the lines, check the credit, derive
// the new status, rewrite the header, commit, then count and log. A failure on the way undoes the
// order's writes and is returned, so the caller decides on another try.
order_result release_order(release_run& run, const std::string& number) {
    dbi_transaction tx;
    ophead_row h{};
    ophead_x hx{};
    opheadl_row legal{};
    // A clerk paces the tries of a held order by answering its pop-up; a run
    // that does not ask (partial release, or told not to interact) notes the
    // order locked in the system log at once and leaves it.
    const bool asks = !(run.s.partial_release || run.a.interact[0] == 'n');
    row_lock_policy policy;
    policy.bound = 1;
    policy.clerk = [asks] { return asks && user_present(); };
    policy.popup = "order_locked";
    policy.popup_text = number.c_str();
    policy.give_up = [&] { log_system("locked", {{"locked_message", fmsg("locked_order", number)}}); };
    const int read = wait_for_row_lock(
        [&] {
            if (ophead_read(run.header, number.c_str(), 1, h, hx)) return 0;
            // A failed read that left no negative errcode is returned as DBI_ERROR, so that it
            // can't be taken for the 0 of a successful one.
            return errcode < 0 ? errcode : static_cast<int>(DBI_ERROR);
        },
        policy);
    if (read == LOCKED) return order_result::locked;
    // An order that can't be read, for instance one deleted since the selection, is passed over
    // without counting as held or failed.
    if (read < 0) return order_result::passed;
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%-10.10s", number.c_str());
    lp_record_read(1, HEADER_SLOT, key, 1, &legal, LEGAL_HEADER);
    // Keeps the header as it was read, before a field changes; audit_sop_amend is given the
    // changed row further down.
    audit_sop_keep(0, AUDIT_OPHEAD, reinterpret_cast<const char*>(&h));
    const char old_status = h.status[0];
    const char b2b = lower(h.back_to_back[0]);
    // The selection read without locks, so the status is tested again now that the row is held.
    // This also catches an order typed twice: if its first pass gave it status '5', the second
    // leaves it alone. Back-to-back orders marked 'y' or 'c' are left alone too.
    if (old_status >= '5' || b2b == 'y' || b2b == 'c') {
        unlock_order(run);
        return order_result::passed;
    }
    bool convert = false;
    if (old_status == '1') {
        const long due = datchk(field_text(h.date_required, 11));
        // With forward_days at 7 and today as day 1000, an order due on day 1006 goes on and one
        // due on day 1007 stays a forward order.
        if (due >= run.s.today + run.s.forward_days) {
            unlock_order(run);
            return order_result::passed;
        }
        // Only an 'n' under the original_orders setting prevents the conversion; a blank answer
        // converts.
        convert = !(run.s.original_orders && lower(run.a.convert_fwd[0]) == 'n');
    }
    putfield(MAIN, "order_message", fmsg("order_no", number));
    flushscr();
    const release_lines_result lines = op_release_lines(run, h, convert);
    if (!lines.ok) {
        // The code is taken before the abort and the unlocking, since those calls could change
        // errcode.
        const int status = errcode < 0 ? errcode : DBI_ERROR;
        tx.abort();
        unlock_order(run);
        return failure(status);
    }
    if (convert) {
        // The forward-order release rewrote the header's lines; the header
        // is read again so that its rewrite here holds the current row.
        if (!ophead_read(run.header, number.c_str(), 1, h, hx)) {
            const int status = errcode;
            tx.abort();
            unlock_order(run);
            return failure(status);
        }
    }
    double limit = statement_limit(run, h);
    const bool stopped = credit_stopped(run, h, lines.order_value, limit);
    const bool back = lines.back_order_lines > 0;
    // Credit and stock together give the status: stopped with back orders '3', stopped alone '2',
    // back orders alone '4', neither '5'.
    char status = stopped ? (back ? '3' : '2') : (back ? '4' : '5');

    if (run.s.partial_release) {
        // opback_create works on this header, so the status is put in beforehand and read back
        // afterwards. It is called only if a line is marked for partial release and the order
        // would otherwise be held with back orders.
        h.status[0] = status;
        if (lines.partial && (status == '3' || status == '4')) {
            const std::string currency = text_of(run.customer.currency);
            // Values are rounded to the decimals of the customer's currency, or to the local ones
            // when the customer has none.
            const int dp = currency.empty() ? run.s.local_dp : curr_decimals(currency.c_str());
            double back_value = 0;
            char new_number[11] = {};
            opback_create(&h, run.header, run.line, dp, OPBACK_RELEASE, &back_value, 0, &legal, 0,
                          run.a.interact[0] != 'n', new_number, OPBACK_MAKE, nullptr, &hx, 0, 0, 0, nullptr);
            status = h.status[0];
        }
    } else if (status == old_status && h.credit_limit == limit) {
        // Neither status nor limit changed, so the header isn't rewritten. The commit is still
        // needed: the lines and their stock may have been written. The status is the old one,
        // below '5', so the order counts as held.
        if (tx.commit() < 0) {
            unlock_order(run);
            return failure(DBI_ERROR);
        }
        unlock_order(run);
        if (status < '5') ++run.number_held;
        return order_result::done;
    }
    h.status[0] = status;
    h.status[1] = '\0';
    h.credit_limit = limit;
    if (!ophead_rewrite(run.header, h, hx)) {
        const int failed = errcode;
        tx.abort();
        unlock_order(run);
        return failure(failed);
    }
    // The legal paper record belongs to the same transaction as the header: if its rewrite fails,
    // the header's rewrite is undone with it.
    if (using_legal_paper_doc() && !lp_record_write(LP_WRITE_REWRITE, HEADER_SLOT, &legal, LEGAL_HEADER)) {
        const int failed = errcode < 0 ? errcode : DBI_ERROR;
        tx.abort();
        unlock_order(run);
        return failure(failed);
    }
    audit_sop_amend(0, AUDIT_OPHEAD, reinterpret_cast<const char*>(&h));
    if (tx.commit() < 0) {
        unlock_order(run);
        return failure(DBI_ERROR);
    }
    unlock_order(run);
    // Counted only after the commit, so an order that is tried again isn't counted twice. Held and
    // changed may both apply: an order going from '4' to '2' raises both, one going from '2' to
    // '5' counts as released and changed.
    if (status == '5') ++run.number_released;
    else ++run.number_held;
    if (status != old_status) {
        ++run.number_changed;
        const std::string text = status_text(status);
        // With partial release the spool also shows the status the order had before; the system
        // log gets the same fields in both cases.
        if (run.s.partial_release)
            log_both("release", {{"order_number", number}, {"status", text}, {"prevstat", std::string(1, old_status)}},
                     {{"order_number", number}, {"status", text}});
        else
            log_both("release", {{"order_number", number}, {"status", text}},
                     {{"order_number", number}, {"status", text}});
    }
    return order_result::done;
}

// The clerk waits for the stock row another user holds, with nothing of
// the order held, paced by "stock_locked" as within the order.
void await_stock(release_run& run) {
    // The key is copied and the member cleared before the wait. A key left standing would make a
    // later conflict that has nothing to do with stock wait for this row again.
    const std::string key = run.stock_awaited;
    run.stock_awaited.clear();
    stock_row stock{};
    // The row is wanted only as a sign that it is free, so its lock is dropped at once; the next
    // try of the order reads and locks it again. On 0 the wait was given up and there is no lock
    // to drop.
    if (op_release_stock_read(run.stock, key.c_str(), stock, run.a.interact[0]) != 0) dbi_unlock(run.stock, 0);
}

// An order whose write met a lock of another run (which waits for a row
// this run held) is tried again, about a minute at most; one that gave its
// writes back for the clerk to wait for a stock row is tried again once
// the row is free.
order_result release_order_retrying(release_run& run, const std::string& number) {
    order_result r = order_result::conflict;
    take_giving_way([&] {
        // Each try is a complete run of release_order with its own transaction and a fresh read of
        // the header, so nothing from an abandoned try is carried on.
        r = release_order(run, number);
        if (r == order_result::conflict && !run.stock_awaited.empty()) await_stock(run);
        return r == order_result::conflict ? ROW_GIVEN_WAY : 0;
    });
    // A conflict still standing after the last try is treated as a failure. The log entry is made
    // here and not per try, so an order that succeeds at the second attempt leaves none.
    if (r == order_result::conflict || r == order_result::failed) {
        log_write_failure(number, last_failure);
        return order_result::failed;
    }
    return r;
}

// ---------------------------------------------------------------- the run

void order_loop(release_run& run) {
    FILE* in = topen(run.work_path.c_str(), "r");
    if (!in) return;
    char line[64];
    while (std::fgets(line, sizeof line, in)) {
        // Takes the line end off, then trailing spaces; lines left empty are skipped.
        std::string number(line);
        while (!number.empty() && (number.back() == '\n' || number.back() == '\r')) number.pop_back();
        if (number.size() > 11) number.resize(11);
        const std::string order(rtrim(number));
        if (order.empty()) continue;
        // A failed order marks the run but doesn't stop it: the orders after it are still tried,
        // and the mark decides the exit code at the end.
        if (release_order_retrying(run, order) == order_result::failed) run.failed = true;
    }
    tclose(in);
}

void run_end(release_run& run) {
    dbi_unlock(run.header, 0);
    putfield(MAIN, "order_message", "");
    // The counts without their print padding: the whole line fits the
    // screen's 76 columns.
    const std::string held = fmsg("orders_held", run.number_held);
    const std::string released = fmsg("orders_released", run.number_released);
    const std::string changed = fmsg("orders_changed", run.number_changed);
    const std::string read = fmsg("orders_read", run.number_read);
    putfield(MAIN, "msg_1", fmsg("run_completed", read + " " + changed + " " + released + " " + held));
    flushscr();
    // Refreshes systime, which is printed as the end time; the heading was printed with the start
    // time.
    gettime();
    const std::vector<print_pair> tail = {{"end_time", systime},
                                          {"number_read", count_text(run.number_read)},
                                          {"number_changed", count_text(run.number_changed)},
                                          {"number_released", count_text(run.number_released)},
                                          {"number_held", count_text(run.number_held)}};
    log_both("tail", tail, tail);
    if (spool > 0) spoolcl(spool);
    // Marks the spool as closed, since log_both prints on it whenever the number is above 0.
    spool = -1;
    remove_work_file();
    // The clerk reads what the run did before the screen goes.
    run_end_read(fmsg("f9_continue"));
}

}  // namespace

// ---------------------------------------------------------------- settings, ranges, work file

void op_release_settings(release_settings& s) {
    // Reads the settings once for the run. Numeric keys that are blank give 0, and a yes-or-no key
    // counts as set only when it is exactly "YES".
    s.by_item_date = key_text("SLCRCHECK").starts_with("I");
    s.credit_days = std::atol(key_text("SLCREDDAYS").c_str());
    s.forward_days = std::atol(key_text("OPFWDDAYS").c_str());
    // The test is the other way round here: stock counts as installed unless the key says "NO", so
    // a blank key means installed.
    s.stock_installed = key_text("ST_INSTAL") != "NO";
    s.back_orders = key_text("OPBACKORD") == "YES";
    s.qty_dp = std::atoi(key_text("STQTYDEC").c_str());
    // A blank key means two decimals, while the quantity decimals above fall to 0.
    s.local_dp = key_text("LOCALDEC").empty() ? 2 : std::atoi(key_text("LOCALDEC").c_str());
    s.statement_orders = key_text("OPSTATORD") == "YES";
    s.outstanding_orders = key_text("OPOUTORD") == "YES";
    s.inspect_not_free = key_text("STINSPECT").starts_with("F");
    s.credit_general = key_text("SLCREDGEN") == "YES";
    s.discount_share = key_text("OPSLCRED") == "YES";
    s.lock_tries = std::atoi(key_text("OPRELLOCK").c_str());
    s.period = key_text("SLPERIOD");
    s.year = key_text("SLYEAR");
    s.currency_type = key_text("SLCURRTYPE");
    s.base_currency = key_text("BASECURR");
    s.partial_release = using_op_partrel() != 0;
    s.transport = using_da0746_da0820() != 0;
    s.original_orders = using_da0282() != 0;
    s.compensation = using_da0417() != 0;
    // The letters setting takes effect only together with compensation, whatever its own switch
    // says.
    s.letters = s.compensation && using_da0799() != 0;
    // Taken once, so a run that goes past midnight judges all its orders by the same day.
    s.today = today();
}

// Returns -1 when the ranges hold and 0 when one doesn't, with the position of the faulty field, 1
// to 8, in *field if the caller passed a pointer. Codes are checked before the order of the
// bounds.
int op_release_tp_ranges_check(const release_tp_ranges& r, int* field) {
    const char* codes[4] = {r.carrier_from, r.carrier_to, r.delivery_from, r.delivery_to};
    for (int i = 0; i < 4; ++i) {
        if (is_blank(codes[i])) continue;
        // The first two codes are carriers and use narrative type "003"; the other two are
        // delivery methods and use "002". Blank codes were skipped above, as they set no limit.
        if (!narr_code_check(i < 2 ? "003" : "002", codes[i], 1, 1)) {
            if (field) *field = i + 1;
            return 0;
        }
    }
    const char* pairs[4][2] = {{r.carrier_from, r.carrier_to},
                               {r.delivery_from, r.delivery_to},
                               {r.batch_from, r.batch_to},
                               {r.load_from, r.load_to}};
    for (int i = 0; i < 4; ++i) {
        // A range with one open end can't be the wrong way round, so only pairs with both bounds
        // filled are compared.
        if (is_blank(pairs[i][0]) || is_blank(pairs[i][1])) continue;
        if (_scomp(rtrim(pairs[i][0]), rtrim(pairs[i][1])) > 0) {
            fpopmsg("tp_start_before_end_range");
            // Points at the lower bound of the pair: the batch range is pair 2, which gives
            // position 5.
            if (field) *field = 2 * i + 1;
            return 0;
        }
    }
    return -1;
}

bool op_release_work_path(std::string& out) {
    char name[16];
    // The number is cut to five digits: 1234567 gives "oprel34567.t". That is 12 characters, which
    // fit the buffer with their terminator.
    std::snprintf(name, sizeof name, "oprel%05d.t", static_cast<int>(uniqueno() % 100000));
    char full[256] = {};
    buildpath(full, "WORKDD", name);
    const std::string built(full);
    // A path cut to its buffer would name another file: it is refused.
    if (built.empty() || built.size() + 1 >= sizeof full || built.size() < std::strlen(name)) return false;
    out = built;
    return true;
}

// Sets up the program, then repeats screen and selection until a work file is ready, and releases
// the orders in it. Selection and release are separate passes, so the scan is over before the
// first order changes.
int op_release_stopped_orders(program_params) {
    setapp("op", "release_stopped_ords", 10);
    if (getco("OE", 0, 1) < 0) {
        pop_a(dbi_errmsg());
        finish(1);
    }
    blkscn();
    release_run run;
    op_release_settings(run.s);
    open_tables(run);
    openform(MAIN);
    header(fmsg("title"), "6.65.1.2");
    // Registered before the first work file exists, so that each later way out through finish also
    // removes the file.
    onfinish(1, remove_work_file);
    int start = 1;
    // Cleared once, outside the loop: a clerk who leaves the order number form with F1 finds the
    // earlier answers still there.
    run.a = release_answers{};
    for (;;) {
        if (!parameter_screen(run, start)) finish(0);
        gettime();
        spool = spoolopn(4, getprog());
        if (spool > 0) {
            useprint(LOG_FORM, spool);
            printfld("header", "date", sysdate, "time", systime);
            endprint(LOG_FORM);
        }
        sysopen();
        useprint(LOG_FORM);
        printfld("header", "date", sysdate, "time", systime);
        endprint(LOG_FORM);
        sysclose();
        // Opened for writing here and closed by whichever selection runs, before order_loop reads
        // it.
        if (!op_release_work_path(run.work_path) || !(run.work = topen(run.work_path.c_str(), "w"))) {
            fpopmsg("work_file_failed", run.work_path);
            finish(1);
        }
        // Noted only after the file was opened, so the finish handler doesn't try to remove a file
        // this run hasn't created.
        work_file = run.work_path;
        run.number_read = run.number_changed = run.number_released = run.number_held = 0;
        if (run.a.select[0] == 'y') {
            // The kind of store behind the header handle decides the scan: a table of the SQL back
            // end gets a condition, the indexed store is read key by key.
            if (DBIsTablefd(run.header)) allord_db(run);
            else allord(run);
        } else if (selord(run) == 1) {
            // Undoes what this pass set up, the work file and the spool, because the next pass
            // creates both again.
            remove_work_file();
            if (spool > 0) spoolcl(spool);
            spool = -1;
            start = 1;
            continue;
        }
        break;
    }
    order_loop(run);
    run_end(run);
    // Exit code 1 tells the caller that at least one order failed, even though the others were
    // released and committed.
    finish(run.failed ? 1 : 0);
}
