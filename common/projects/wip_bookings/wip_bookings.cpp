/*
 * Turns the machine and labour costs of a works operation into pairs of bookings, a charge to the
 * project in list A and an equal credit in list B, which are later written as stock-to-project
 * transactions. The costing step fills the shared context; the hooks then load the expense codes,
 * book the machine and labour lines and write each list. book_line is the one place that adds
 * lines, and it finishes its checks before adding either half, so the lists stay in step. Resource
 * postings decide whether a credit carries resource, hours and rate or just an account taken from
 * a system key.
 */
#include "common/projects/wip_bookings/wip_bookings.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "common/stock/project_costs/project_costs.h"
#include "common/projects/project_ledger/project_ledger_rows.h"
#include "common/projects/project_posting/project_posting.h"
#include "common/projects/wip_bookings/resource_nominal_map.h"
#include "common/projects/works_projects/operation_projects.h"
#include "common/projects/works_projects/works_order_projects.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "records/lists/linked_list.h"
#include "records/lists/project_bom_links.h"
#include "records/services/using.h"
#include "records/tables/resource_units.h"
#include "records/tables/table_wrappers.h"
#include "table_modules/project.h"
#include "table_modules/project_costs.h"
#include "table_modules/resource.h"
#include "tables/project_bom.h"
#include "tables/project_costs.h"
#include "tables/projects.h"
#include "tables/resource_ledger.h"

namespace {

constexpr int SLOT = 2;
constexpr int BOOKING_SIZE = sizeof(ws_wip_booking);
// The booking fields that the stock-to-project transaction takes as they
// stand: from the description to the end of the transaction.
constexpr int COPY_FROM = 36;
// The copy stops where works_ref begins: quantity, rate and amount fill 698 to 721 as three 8-byte
// doubles. Resizing a field of ws_wip_booking before that point shifts what lands in the
// transaction.
constexpr int COPY_TO = 722;

ll_list list_a{};
ll_list list_b{};

bool key_is(const char* name, std::string_view value) { return rtrim(syskey_get(name, "00")) == value; }
bool by_resource() { return key_is("WSPROPANAL", "RESOURCE"); }
bool blank(std::string_view s) { return rtrim(s).empty(); }

std::string key_value(const char* name) { return std::string(rtrim(syskey_get(name, "00"))); }

// A live list is left alone, since the hooks call this before each booking step and must keep the
// lines booked so far.
void create(ll_list& l) {
    if (l.state == LL_CREATED) return;
    l = ll_list{};
    l.data_size = BOOKING_SIZE;
    l.dup_mode = 'D';
    l.key_count = 0;
    ll_create(&l);
}

// What one booking line carries.
struct line_args {
    ll_list* a;
    ll_list* b;
    const char* project;
    const char* resource;
    const char* expense;
    // Name of a system key, not an account; its value becomes the credit account when resource
    // postings are off, and it is not read when they are on.
    const char* nominal_key;
    const char* reference;
    long date;
    int minutes;
    double amount;
    const char* works_ref;
    bool overhead;  // the overhead line tells the clerk of a bad project or expense code
};

// The fields both sides share.
void booking_fill(ws_wip_booking& w, const line_args& l, const rlrs_row& r, const prer_row& e,
                  const char* res_period, const char* res_nominal, bool rlpost) {
    // Callers pass an uninitialised record, so it is cleared first: fields not set below reach the
    // transaction as zeros through the block copy.
    std::memset(&w, 0, sizeof w);
    field_fill(w.reference, sizeof w.reference, field_text(l.reference, 10));
    w.source[0] = 'w';
    field_set(w.description, sizeof w.description, fmsg("wip_booking").substr(0, 60));
    w.date = static_cast<int32_t>(l.date);
    w.flag[0] = 'N';
    w.amount = l.amount;
    // Without resource postings the quantity stays 0, so rate_set leaves the rate at 0 too and the
    // booking carries an amount alone.
    if (!rlpost) return;
    // The resource row is read by byte offset here, so these numbers must follow the layout of
    // rlrs_row. The ten texts are 41 bytes apart: the last starts at 336 + 9 * 41 = 705.
    const char* raw = reinterpret_cast<const char*>(&r);
    field_set(w.res_period, res_period);
    field_set(w.period_table, field_text(raw + 123, 11));
    field_set(w.res_unit, field_text(raw + 32, 11));
    field_set(w.resource, field_text(raw + 0, 11));
    field_set(w.unit, key_value("WSRLUNIT"));
    field_set(w.rate_code, key_value("WSRLRATE"));
    w.exp_flag[0] = e.chargeable[0];
    field_set(w.res_nominal, res_nominal);
    for (int i = 0; i < 10; ++i) field_set(w.texts[i], field_text(raw + 336 + 41 * i, 41));
    field_set(w.code_c, field_text(raw + 134, 11));
    field_set(w.nominal, field_text(raw + 95, 17));
    field_set(w.code_a, field_text(raw + 84, 11));
    if (l.minutes != 0) {
        // The decimals depend on w.unit, which has to be filled before this. With 2 decimals, 90
        // minutes become 1.50 hours and 50 minutes 0.83.
        const int decimals = rl_unit_decimals(1, w.unit);
        w.quantity = pellround(l.minutes / 60.0, decimals, 0);
    }
}

// Needs quantity and amount to be final, sign included: 30 over 1.5 hours gives 20, and the
// credit's -30 over the same positive hours gives -20. A quantity of 0, even one that rounding
// brought to 0, leaves the rate at 0 and avoids the division.
void rate_set(ws_wip_booking& w) {
    if (w.quantity == 0) return;
    w.rate = w.amount / w.quantity;
    // A company without RLRATEDEC keeps the rate as it comes, rather than
    // rounded to whole units.
    if (syskey_exists("RLRATEDEC") && !rtrim(syskey_get("RLRATEDEC", "00")).empty())
        w.rate = pellround(w.rate, syskey_int("RLRATEDEC", "00"), 0);
}

// Adds the two halves only after the last check has passed. A false return therefore leaves both
// lists as they were, and callers can chain lines with &&.
bool book_line(const line_args& l) {
    // A line of no amount books nothing, so its codes do not matter (an
    // operation without delay has no delay code).
    if (l.amount == 0) return true;
    char key[RECORD_KEY_MAX + 1] = {};
    pr_project_record p{};
    std::snprintf(key, sizeof key, "%s", l.project);
    if (blank(key) || !prpj_read(&p, 0, SLOT, 'D', 1, key)) {
        if (l.overhead) fpopmsg("invalid_project", l.project);
        return false;
    }
    pr_expense_record e{};
    std::snprintf(key, sizeof key, "%s", l.expense);
    if (blank(key) || !prer_read(&e, 0, SLOT, 'D', 1, key)) {
        if (l.overhead) fpopmsg("invalid_expense", l.expense);
        return false;
    }
    // Stays zeroed when resource postings are off, because ws_resource_check then returns true
    // without touching it.
    rlrs_row r{};
    char res_period[6] = {};
    if (!ws_resource_check(&r, l.resource, l.date, res_period)) return false;
    const std::string period = wo_project_period();
    const std::string date = l.date != 0 ? datconv(l.date) : std::string();
    char project_nominal[40] = {};
    if (pr_post_check(l.project, l.expense, project_nominal, 1, 0, period.c_str(), date.c_str()) <= 0) return false;
    const bool rlpost = using_ws_rlpost() != 0;
    char res_nominal[18] = {};
    if (rlpost) {
        // A positive result is the position of the integration code that mapped, so 2 is as good
        // as 1; 0 and the negative codes refuse the line.
        if (rl_nl_code_map(l.resource, l.project, l.expense, res_nominal, 1) <= 0) return false;
    } else {
        std::snprintf(res_nominal, sizeof res_nominal, "%.17s", key_value(l.nominal_key).c_str());
    }
    ws_wip_booking w;
    booking_fill(w, l, r, e.row, res_period, res_nominal, rlpost);
    field_fill(w.account, sizeof w.account, project_nominal);
    w.side[0] = 'P';
    field_set(w.project, l.project);
    field_set(w.expense, l.expense);
    rate_set(w);
    if (using_project("DA0552", 0)) field_set(w.works_ref, l.works_ref ? l.works_ref : "");
    ll_add(l.a, &w);

    ws_wip_booking c;
    booking_fill(c, l, r, e.row, res_period, res_nominal, rlpost);
    field_fill(c.account, sizeof c.account, res_nominal);
    // The sign is turned before rate_set runs, so the credit's rate comes out negative as well.
    c.amount = -l.amount;
    c.side[0] = rlpost ? 'R' : ' ';
    // With resource postings off the credit keeps a blank project and expense, which makes
    // rl_write_bookings skip pbom_invoice_post for it.
    if (rlpost) {
        field_set(c.project, l.project);
        field_set(c.expense, l.expense);
    }
    rate_set(c);
    ll_add(l.b, &c);
    return true;
}

line_args args(ll_list* a, ll_list* b, const char* project, const char* resource, const char* expense,
               const char* nominal_key, const char* reference, long date, int minutes, double amount,
               const char* works_ref, bool overhead = false) {
    return line_args{a, b, project, resource, expense, nominal_key, reference, date, minutes, amount, works_ref,
                     overhead};
}

// Takes back the bookings a failed call added after the first count.
void take_back(ll_list* l, int count) {
    // Removes from the end, so lines of earlier calls keep their places: with 2 lines before and 4
    // now, number 4 goes, then number 3. Each line is read first to make it the one ll_erase
    // removes. A failed read ends the loop, as the count would no longer fall.
    while (l->count > count) {
        if (!ll_read0_nth(l, l->count, nullptr)) break;
        ll_erase(l);
    }
}

}  // namespace

void ws_booking_lists_create() {
    create(list_a);
    create(list_b);
}

void ws_booking_lists_free() {
    ll_destroy(&list_a);
    ll_destroy(&list_b);
}

ll_list* ws_shared_buf_a() { return &list_a; }
ll_list* ws_shared_buf_b() { return &list_b; }

// By resource all five codes are filled; by operation just the first three, and codes 3 and 4 stay
// empty from the memset. ws_nl_codes_labour follows the same split. A null resource pointer skips
// that default.
void ws_expense_codes_load(ws_expense_codes* codes, char* machine_resource, char* setup_resource,
                           char* run_resource) {
    std::memset(codes, 0, sizeof *codes);
    if (by_resource()) {
        ws_mw_expense_codes(codes->code[0], codes->code[1], codes->code[2]);
        ws_os_setup_expense(codes->code[3]);
        ws_os_run_expense(codes->code[4]);
    } else {
        ws_op_expense_codes(codes->code[0], codes->code[1], codes->code[2]);
    }
    if (using_ws_rlpost()) {
        if (machine_resource) ws_mw_resource(machine_resource);
        if (setup_resource) ws_os_resource(setup_resource);
        if (run_resource) ws_os_resource(run_resource);
    }
}

// The analysis keys choose between one line of summed time and amount and up to three separate
// lines: set-up 1, run 2 and delay 3 give one line of 6, or lines of 1, 2 and 3.
bool ws_nl_codes_machine(ll_list* a, ll_list* b, const char* project, const char* resource,
                         const ws_expense_codes* codes, const char* reference, long date, int setup_minutes,
                         int run_minutes, int delay_minutes, double setup_amount, double run_amount,
                         double delay_amount, const char* works_ref) {
    const char* const* keys;
    static const char* const by_res[] = {"WSNLMWOVR", "WSNLMWSET", "WSNLMWRUN", "WSNLMWDEL"};
    static const char* const by_op[] = {"WSNLOPOVR", "WSNLOPSET", "WSNLOPRUN", "WSNLOPDEL"};
    bool total;
    if (by_resource()) {
        keys = by_res;
        total = key_is("WSPROVRBRK", "TOTAL");
    } else {
        keys = by_op;
        total = key_is("WSPROPBRK", "OVERHEAD/LABOUR");
    }
    if (total)
        return book_line(args(a, b, project, resource, codes->code[0], keys[0], reference, date,
                              setup_minutes + run_minutes + delay_minutes, setup_amount + run_amount + delay_amount,
                              works_ref, true));
    // Key 0 is the overhead account, so separate lines pair code i with key i + 1. The chain stops
    // at the first refusal.
    return book_line(args(a, b, project, resource, codes->code[0], keys[1], reference, date, setup_minutes,
                          setup_amount, works_ref)) &&
           book_line(args(a, b, project, resource, codes->code[1], keys[2], reference, date, run_minutes, run_amount,
                          works_ref)) &&
           book_line(args(a, b, project, resource, codes->code[2], keys[3], reference, date, delay_minutes,
                          delay_amount, works_ref));
}

bool ws_nl_codes_labour(ll_list* a, ll_list* b, const char* project, const char* setup_resource,
                        const char* run_resource, const ws_expense_codes* codes, const char* reference, long date,
                        int setup_minutes, int run_minutes, double setup_amount, double run_amount,
                        const char* works_ref) {
    const char* setup_key;
    const char* run_key;
    const char* setup_code;
    const char* run_code;
    if (by_resource()) {
        // The total setting changes just the credit account here; set-up and run still go in as
        // two lines with expense codes 3 and 4.
        const bool total = key_is("WSPRLABBRK", "TOTAL");
        setup_key = total ? "WSNLOSLAB" : "WSNLOSSET";
        run_key = total ? "WSNLOSLAB" : "WSNLOSRUN";
        setup_code = codes->code[3];
        run_code = codes->code[4];
    } else if (key_is("WSPROPBRK", "OVERHEAD/LABOUR")) {
        // Code 1 is the labour code under this setting, while ws_nl_codes_machine puts its
        // overhead line on code 0.
        setup_key = run_key = "WSNLOPLAB";
        setup_code = run_code = codes->code[1];
    } else {
        setup_key = "WSNLOPSET";
        run_key = "WSNLOPRUN";
        setup_code = codes->code[0];
        run_code = codes->code[1];
    }
    return book_line(args(a, b, project, setup_resource, setup_code, setup_key, reference, date, setup_minutes,
                          setup_amount, works_ref)) &&
           book_line(args(a, b, project, run_resource, run_code, run_key, reference, date, run_minutes, run_amount,
                          works_ref));
}

bool ws_resource_check(void* resource, const char* code, long date, char* period) {
    // Emptied before any return, so no old period is left behind by a refusal or when resource
    // postings are off.
    if (period) period[0] = '\0';
    if (!using_ws_rlpost()) return true;
    rlrs_row r{};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", code ? code : "");
    if (blank(key) || !rlrs_read(&r, 0, SLOT, 'D', 1, key)) {
        fpopmsg("invalid_resource", code ? code : "");
        return false;
    }
    if (resource) std::memcpy(resource, &r, sizeof r);
    // The prefix of the period table's rows; a longer table code that
    // begins the same is told apart by the row's own field.
    const std::string table(rtrim(field_text(r.period_table)));
    std::string found;
    rlcl_row c{};
    // The callback returns true to read on and false to stop, so the first period that holds the
    // date wins. Both ends count: 01/01/24 to 31/01/24 includes the 31st.
    tw_scan_prefix(rlcl_read, &c, SLOT, 2, table.c_str(), [&] {
        if (rtrim(field_text(c.period_table, sizeof c.period_table)) != table) return true;
        const long first = datchk(field_text(c.first_date));
        const long last = datchk(field_text(c.last_date));
        if (first <= date && last >= date) {
            found = std::string(field_text(c.period, 5));
            return false;
        }
        return true;
    });
    if (found.empty()) {
        fpopmsg("invalid_res_period", code);
        return false;
    }
    if (period) std::snprintf(period, 6, "%.5s", found.c_str());
    return true;
}

int rl_write_bookings(char letter, ll_list* list) {
    int failed = 0;
    int status = 0;
    ws_wip_booking w;
    for (int found = ll_read0(list, 'F', &w); found != 0; found = ll_read0(list, 'N', &w)) {
        stprtr_row row;
        std::memset(&row, 0, sizeof row);
        char head[34] = {};
        // The key is 16 characters of account, 10 of reference and 6 digits of sequence, 32 in
        // all; the copy below takes the terminator with it. stprtr_write_next moves on from 000000
        // when that sequence is taken.
        std::snprintf(head, sizeof head, "%-16.16s%-10.10s%06d", std::string(field_text(w.account, 16)).c_str(),
                      std::string(field_text(w.reference, 10)).c_str(), 0);
        std::memcpy(&row, head, 33);
        row.movement_type[0] = letter;
        std::memcpy(reinterpret_cast<char*>(&row) + COPY_FROM, reinterpret_cast<const char*>(&w) + COPY_FROM,
                    COPY_TO - COPY_FROM);
        row.description[61] = '\0';
        if (stprtr_write_next(row, SLOT) == 0) {
            ++failed;
            // Kept aside because later writes may change errcode. It is put back after the loop,
            // so the caller sees the status of the last failure.
            status = errcode;
            continue;
        }
        if (using_project("DA0552", 0) && !blank(field_text(w.project)) && !blank(field_text(w.expense)))
            pbom_invoice_post(reinterpret_cast<const char*>(&row), std::string(field_text(w.works_ref)).c_str());
    }
    if (failed != 0) errcode = status;
    return failed;
}

// ------------------------------------------------------------ the hooks

ws_operation_costing& ws_costing_context() {
    // One instance for the whole process: values stay until overwritten, so those of an earlier
    // operation persist unless the context is reset.
    static ws_operation_costing c;
    return c;
}

void ws_costing_codes_load(const char*, char codes[3][21]) {
    ws_operation_costing& c = ws_costing_context();
    ws_expense_codes_load(&c.codes, c.machine_resource, c.setup_resource, c.run_resource);
    // The booking hooks read the full codes from the context and ignore the array passed to them;
    // this copy, cut to 20 characters, is for the caller.
    for (int i = 0; i < 3; ++i) std::snprintf(codes[i], 21, "%.20s", c.codes.code[i]);
}

bool ws_costing_machine(const char[3][21]) {
    ws_booking_lists_create();
    const ws_operation_costing& c = ws_costing_context();
    // The counts mark where this call's lines begin, so a failure removes those alone. The labour
    // hook does the same, which leaves the machine lines in place when labour fails.
    const int na = list_a.count, nb = list_b.count;
    const bool ok = ws_nl_codes_machine(&list_a, &list_b, c.project, c.machine_resource, &c.codes, c.reference, c.date,
                                        c.minutes[0], c.minutes[1], c.minutes[2], c.amounts[0], c.amounts[1],
                                        c.amounts[2], c.works_ref);
    if (!ok) {
        take_back(&list_a, na);
        take_back(&list_b, nb);
    }
    return ok;
}

bool ws_costing_labour(const char[3][21]) {
    ws_booking_lists_create();
    const ws_operation_costing& c = ws_costing_context();
    const int na = list_a.count, nb = list_b.count;
    const bool ok = ws_nl_codes_labour(&list_a, &list_b, c.project, c.setup_resource, c.run_resource, &c.codes,
                                       c.reference, c.date, c.labour_minutes[0], c.labour_minutes[1],
                                       c.labour_amounts[0], c.labour_amounts[1], c.works_ref);
    if (!ok) {
        take_back(&list_a, na);
        take_back(&list_b, nb);
    }
    return ok;
}

void ws_costing_bookings_write(char letter, int list) {
    ll_list* l = list == 1 ? &list_a : &list_b;
    if (l->state != LL_CREATED) return;
    const int failed = rl_write_bookings(letter, l);
    // Read before ll_clear, which could change errcode and hide the reason for the failed write.
    const int status = errcode;
    // Emptied either way: a movement that fails is rolled back whole, and
    // its rerun books the operation afresh.
    ll_clear(l);
    if (failed != 0) er_fatal(fmsg("st_post_write_failed", "stprtr.m", status));
}
