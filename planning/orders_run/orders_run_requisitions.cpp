// Requisition lines from the 'P' recommendations: a line on the
// requisition the recommendation names or on a new one, held against the
// purchase schedule the recommendation is bought under (its line's
// quantity limits, the value limits of its date line or of the schedule),
// and the status the run's requisitions are raised at.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/vat/vat.h"
#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/purchasing/contracts/contract_browses.h"
#include "common/purchasing/po_lines/po_lines.h"
#include "common/purchasing/purchase_enquiry/purchase_enquiry.h"
#include "common/purchasing/requisition_checks/requisition_checks.h"
#include "common/purchasing/requisitions/requisition_costing.h"
#include "common/purchasing/requisitions/requisition_headers.h"
#include "common/purchasing/requisitions/requisition_lines.h"
#include "common/screens/maintenance/mask_numbers.h"
#include "common/stock/units/units.h"
#include "common/works_orders/orders_print/orders_raised_print.h"
#include "extensions/purchasing.h"
#include "planning/orders_run/orders_run_internal.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/forms.h"
#include "platform/screen/appctx.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/common_browses.h"
#include "tables/purchase_contracts.h"
#include "tables/purchase_orders.h"
#include "tables/purchase_users.h"
#include "tables/requisition_headers.h"
#include "tables/requisitions.h"
#include "tables/schedule_dates.h"
#include "tables/stock.h"

namespace {

constexpr int SLOT = 2;
constexpr int POREQD_FILE = 256;
constexpr int PLSUPP_FILE = 19;

// What a schedule check found: the flags name the records the line is
// held against and that are locked and rewritten with it.
constexpr int SCHED_DETAIL = 1;
// A check that passes with a schedule sets this flag or SCHED_HEAD, not both: a schedule of kind
// 'B' has its value held against a date line, another kind against the schedule itself.
// SCHED_DETAIL may come on top of either.
constexpr int SCHED_DATES = 2;
constexpr int SCHED_HEAD = 4;

std::string text_of(std::string_view f) { return std::string(rtrim(f)); }

// Pads the text with blanks to the field's length less one, cuts what is longer and closes with a
// NUL: "AB" in an 11-byte field becomes AB, eight blanks and the NUL. An empty text therefore
// gives a field of blanks, which is how required_date is cleared further down.
template <size_t N>
void put(char (&field)[N], const std::string& text) {
    std::snprintf(field, N, "%-*.*s", static_cast<int>(N - 1), static_cast<int>(N - 1), text.c_str());
}
// A field of the row's full width, without a closing NUL.
template <size_t N>
void put_full(char (&field)[N], const std::string& text) {
    // snprintf needs room for its NUL, so the text is built one byte longer than the field and
    // only the N characters are copied. A field filled this way must be read by its length, as
    // mr_rec_schedule does, not as a C string.
    char t[N + 1];
    std::snprintf(t, sizeof t, "%-*.*s", static_cast<int>(N), static_cast<int>(N), text.c_str());
    std::memcpy(field, t, N);
}

// Handles shared by the functions of this namespace, with -1 for a table that is not open. They
// must be opened before a requisition step or schedule check runs. The status screen and the
// raising functions open and close them separately.
struct pq_files {
    int head = -1;
    int lines = -1;
    int sched = -1;
    int detail = -1;
    int dates = -1;
    int stock = -1;
};
pq_files files;

bool open_pq_files() {
    char path[512] = {};
    const std::pair<const char*, int*> tables[] = {{"poreq.m", &files.head},
                                                   {"poreqd.m", &files.lines},
                                                   {"posched.m", &files.sched},
                                                   {"poschedd.m", &files.detail},
                                                   {"poschedb.m", &files.dates}};
    // The first table that fails ends the opening and leaves the earlier ones open, so a caller
    // must run close_pq_files after a failure as well. That function passes over handles still
    // below 0.
    for (const auto& [name, handle] : tables) {
        buildpath(path, "POFILESDD", name);
        AOpen(path, nullptr, 1, handle, 1, 0);
        if (*handle < 0) return false;
    }
    buildpath(path, "STFILESDD", "stock.m");
    AOpen(path, nullptr, 0, &files.stock, 1, 0);
    return files.stock >= 0;
}

// The requisition tables serve every order the run raises, from
// open_pq_files to here.
void close_pq_files() {
    // Each handle goes back to -1 once closed, so a second call finds nothing to close and a later
    // open starts afresh.
    for (int* h : {&files.head, &files.lines, &files.sched, &files.detail, &files.dates, &files.stock}) {
        if (*h >= 0) dbi_close(*h, 0);
        *h = -1;
    }
}

// The working copies of one recommendation's schedule. mr_pq_sched_check fills them and sets the
// flags, mr_pq_sched_lock reads them again under lock, mr_pq_add_line adds the new line's quantity
// and value, and mr_pq_sched_rewrite stores them. A row means something only while its flag is
// set.
struct schedule_records {
    posched_row head{};
    poschedd_row detail{};
    poschedb_row dates{};
    int flags = 0;
};

// Ten characters exactly, blanks included: "S12" comes back with seven blanks behind it. Callers
// compare it with the ten bytes of a row's field, so a trimmed number would fail to match.
std::string schedule_key(const std::string& number) {
    char k[16];
    std::snprintf(k, sizeof k, "%-10.10s", number.c_str());
    return k;
}

// The stock key a schedule line is matched with: the recommendation's
// ordering warehouse when it has one, else that of its key.
std::string schedule_stock_key(const mrmrpr_row& r) {
    // The result is 22 characters, two of warehouse and twenty of product, padded in the same way
    // as the line key it is compared with in mr_pq_sched_check.
    std::string wh(field_text(r.order_warehouse, 2));
    if (trim(wh).empty()) wh = std::string(r.warehouse, 2);
    char k[24];
    std::snprintf(k, sizeof k, "%-2.2s%-20.20s", wh.c_str(), mr_rec_product(r).c_str());
    return k;
}

// Finds and checks the schedule the recommendation names: 0 (also for
// none, flags 0) or -11, -12, -13, -15, -16. For a schedule by date lines
// the date of the schedule line found becomes the recommendation's date.
int mr_pq_sched_check(mrmrpr_row& r, schedule_records& s) {
    // The flags are cleared first, so a recommendation without a schedule returns 0 with no flag
    // set. The later lock, limit and rewrite steps then have nothing to do.
    s.flags = 0;
    const std::string number = mr_rec_schedule(r);
    if (number.empty()) return 0;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", schedule_key(number).c_str());
    if (ARead(files.sched, DBI_EQUAL, key, 1, 0, &s.head, sizeof s.head) < 0) return -12;
    if (s.head.suspended == 'Y') return -15;
    // An expiry date of 0 means none, and a schedule expiring on the recommendation's own date
    // still passes, as only an earlier one is refused.
    if (s.head.expiry_date != 0 && s.head.expiry_date < r.rec_date) return -16;
    const std::string stock_key = schedule_stock_key(r);
    const bool by_dates = s.head.kind == 'B';
    // The schedule's lines in key order (schedule, date, sequence).
    bool any = false, found = false;
    poschedd_row d{};
    std::snprintf(key, sizeof key, "%s", schedule_key(number).c_str());
    // The key holds the schedule number alone. When no line matches that exactly, the read of the
    // next key finds the first line after it, and the loop's test on the number tells whether it
    // still belongs to this schedule.
    int status = ARead(files.detail, DBI_EQUAL, key, 1, 0, &d, sizeof d);
    if (status < 0) status = ARead(files.detail, DBI_NEXT, key, 1, 0, &d, sizeof d);
    while (status >= 0 && std::string(d.contract, 10) == schedule_key(number)) {
        any = true;
        const std::string line_key = std::string(d.warehouse, 2) + std::string(field_text(d.product, 20));
        char padded[24];
        std::snprintf(padded, sizeof padded, "%-22.22s", line_key.c_str());
        if (stock_key == padded) {
            // Without date lines the first line for the stock item serves, whatever its date.
            if (!by_dates) {
                s.detail = d;
                found = true;
                break;
            }
            // Takes the latest line dated on or before the recommendation. With lines for the item
            // dated 100, 120 and 140 and a recommendation for 130, 100 and then 120 are kept, and
            // 140 ends the search. This relies on the lines coming in date order.
            const long day = std::atol(std::string(d.schedule_date, 6).c_str());
            if (day > r.rec_date) break;
            s.detail = d;
            found = true;
            if (day == r.rec_date) break;
        }
        status = ARead(files.detail, DBI_NEXT, key, 1, 0, &d, sizeof d);
    }
    // A schedule that has lines but none that fits is refused. A schedule with no lines at all
    // goes on without SCHED_DETAIL, so there is no line price, discount or quantity limit to apply
    // and only the value limits count.
    if (any && !found) return -13;
    if (found) s.flags |= SCHED_DETAIL;
    if (!by_dates) {
        s.flags |= SCHED_HEAD;
        return 0;
    }
    // From here the recommendation carries the line's date: in the example of 130 it becomes 120.
    // Callers that need the original date must work on a copy or keep one.
    if (found) r.rec_date = static_cast<int32_t>(std::atol(std::string(s.detail.schedule_date, 6).c_str()));
    // The date line of that date, else the latest one before it.
    std::snprintf(key, sizeof key, "%-10.10s%6.6ld", number.c_str(), static_cast<long>(r.rec_date));
    poschedb_row b{};
    if (ARead(files.dates, DBI_EQUAL, key, 1, 0, &b, sizeof b) < 0 &&
        (ARead(files.dates, DBI_PREVIOUS, key, 1, 0, &b, sizeof b) < 0 ||
         std::string(b.schedule, 10) != schedule_key(number)))
        return -11;
    s.dates = b;
    s.flags |= SCHED_DATES;
    return 0;
}

// Releases the locks of the three schedule tables.
void mr_pq_sched_unlock() {
    for (int h : {files.detail, files.dates, files.sched})
        if (h >= 0) dbi_unlock(h, 0);
}

// Reads the flagged schedule records again with lock, line, date line,
// schedule in that order: 0, or -14 when one stayed in use.
int mr_pq_sched_lock(schedule_records& s) {
    // The check read these rows without lock, and another user may have added to the schedule
    // since. Reading them again brings in the quantity and value used so far before the limits are
    // tested. The fixed order keeps two runs on one schedule from each holding a row the other
    // waits for. On -14 the locks already taken stay, and the caller releases them.
    if (s.flags & SCHED_DETAIL) {
        const std::string k = std::string(s.detail.contract, 10) + std::string(s.detail.schedule_date, 6) +
                              std::string(field_text(s.detail.line_number, 4));
        if (mr_locked_read(files.detail, k, &s.detail, sizeof s.detail, "schedd_locked", text_of(k)) < 0) return -14;
    }
    if (s.flags & SCHED_DATES) {
        const std::string k = std::string(s.dates.schedule, 10) + std::string(field_text(s.dates.date, 6));
        if (mr_locked_read(files.dates, k, &s.dates, sizeof s.dates, "schedb_locked", text_of(k)) < 0) return -14;
    }
    if (s.flags & SCHED_HEAD) {
        const std::string k = schedule_key(text_of(field_text(s.head.schedule)));
        if (mr_locked_read(files.sched, k, &s.head, sizeof s.head, "schedh_locked", text_of(k)) < 0) return -14;
    }
    return 0;
}

// Rewrites the flagged schedule records and lets them go. The first
// failing status, else 0.
int mr_pq_sched_rewrite(const schedule_records& s) {
    // A failure does not stop the remaining rewrites, and the locks are released in either case.
    // The first failing status is the one returned, and raise_one turns it into a failure of the
    // whole recommendation.
    int status = 0;
    if (s.flags & SCHED_DETAIL) {
        const int w = ARewrite(files.detail, &s.detail, sizeof s.detail, 0);
        if (w < 0 && status == 0) status = w;
    }
    if (s.flags & SCHED_DATES) {
        const int w = ARewrite(files.dates, &s.dates, sizeof s.dates, 0);
        if (w < 0 && status == 0) status = w;
    }
    if (s.flags & SCHED_HEAD) {
        const int w = ARewrite(files.sched, &s.head, sizeof s.head, 0);
        if (w < 0 && status == 0) status = w;
    }
    mr_pq_sched_unlock();
    return status;
}

// The text of an error code of the requisition steps: a pop-up, or the
// text for the run log.
std::string mr_pq_error_message(int code, bool popup, const mrmrpr_row& r) {
    const std::string target = text_of(std::string(r.existing_order, 10));
    const std::string schedule = mr_rec_schedule(r);
    const std::string stock_key = text_of(mr_rec_warehouse(r) + mr_rec_product(r));
    std::string text;
    switch (code) {
        case -1: text = fmsg("pq_user_gone", target); break;
        case -2: text = fmsg("pq_create_fail", target); break;
        case -3: text = fmsg("pq_supp_missing", target, text_of(std::string(r.supplier, 8))); break;
        case -4: text = fmsg("pq_supp_blank", target, stock_key); break;
        case -5: text = fmsg("pq_req_value", target); break;
        case -6: text = fmsg("stock_missing", target, stock_key); break;
        case -7: text = fmsg("pq_qty_act_lim"); break;
        case -8: text = fmsg("pq_qty_max_lim"); break;
        case -9: text = fmsg("pq_val_act_lim"); break;
        case -10: text = fmsg("pq_val_max_lim"); break;
        case -11: text = fmsg("pq_schedb_miss", target, schedule); break;
        case -12: text = fmsg("pq_schedh_miss", target, schedule); break;
        case -13: text = fmsg("pq_schedd_miss", target, schedule); break;
        case -14: text = fmsg("pq_sched_locked", target, schedule); break;
        case -15: text = fmsg("pq_sched_susp", target, schedule); break;
        case -16: text = fmsg("pq_sched_expd", target, schedule); break;
        default: text = fmsg("unspecified_error"); break;
    }
    // Only the status screen asks for the pop-up. raise_one takes the text back and chooses itself
    // between telling the clerk and writing to the log.
    if (popup) mr_tell(text);
    return text;
}

std::string user_id() {
    char u[POREQ_USER_LEN + 1];
    std::snprintf(u, sizeof u, "%-8.8s", ch_getuser().c_str());
    return u;
}

bool requisition_on_file(const std::string& number) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-10.10s", number.c_str());
    poreq_row h{};
    const int found = ARead(files.head, DBI_EQUAL, key, 1, 0, &h, sizeof h);
    // A record held by another user answers LOCKED rather than found, yet its number is just as
    // much in use.
    return found >= 0 || found == LOCKED;
}

// A typed number where requisitions are numbered by hand: false when the
// clerk gave up (or there is no clerk to type one).
bool number_by_hand(std::string& number) {
    // With nobody to ask, the reason is logged and the header step ends as -2.
    if (!mr_run_state().clerk) {
        mr_syserr(fmsg("pq_by_hand"));
        return false;
    }
    openform("number_entry");
    char typed[11] = {};
    bool taken = false;
    for (;;) {
        usefield(1, "requisition_number", 0, typed, "S10");
        allowkey({1, 9, 0});
        fkeys(fmsg("list_19a"));
        // Key 1 gives up and key 9 offers the number. Another key goes round again, and so does a
        // number that is blank or already on file, with the form left open.
        const int key = get(1, 1);
        allowkey({});
        if (key == 1) break;
        if (key != 9) continue;
        const std::string t = text_of(trim(typed));
        if (t.empty()) {
            fpopmsg("requisition_blank");
            continue;
        }
        if (requisition_on_file(t)) {
            fpopmsg("requisition_used", t);
            continue;
        }
        number = t;
        taken = true;
        break;
    }
    closform("number_entry");
    return taken;
}

// A new requisition for the recommendation's supplier at the run's
// status, written and read back with lock: 0, or -1 to -5.
int mr_pq_create_header(const mrmrpr_row& r, long order_date, poreq_row& head, poreq_x& ext, std::string& number) {
    mr_run& run = mr_run_state();
    const std::string user = user_id();
    pouser_row clerk{};
    // The user, the value limit and the supplier are checked before a number is drawn further
    // down, so a refusal on one of those grounds uses up no requisition number.
    if (pouser_read(user.c_str(), &clerk) != 1) return -1;
    const std::string supplier = text_of(std::string(r.supplier, 8));
    char status = run.pq_status;
    // Only the authorised statuses '2' and '3' demand a supplier on file; '0' and '1' may go
    // without one. At '3' the limit is tried with a value of 0, because no line exists yet, and
    // raise_one tests again with the real total.
    if (status == '2' || status == '3') {
        if (status == '3' && !po_value_limit_check(user.c_str(), 0)) return -5;
        if (supplier.empty()) return -4;
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%-8.8s", supplier.c_str());
        plsupp_row s{};
        if (FileRead(PLSUPP_FILE, SLOT, 'D', 1, key, 0, &s, 0) == 0) return -3;
    } else if (status != '0' && status != '1') {
        status = '0';
    }
    // A requisition raised authorised waits on the clerk's manager, at '2'
    // as at '3'.
    const std::string authoriser =
        status == '2' || status == '3' ? text_of(field_text(clerk.manager, 8)) : std::string();
    // A number is passed in when the recommendation names a requisition that was not found, and it
    // is then used as it stands. Otherwise a blank POLASTREQ means numbers are typed by hand, and
    // a filled one means the next number is taken from it.
    if (number.empty()) {
        if (text_of(syskey_value("POLASTREQ")).empty()) {
            if (!number_by_hand(number)) return -2;
        } else {
            char taken[32] = {};
            if (mask_next_number("POLASTREQ", "POREQFMT", "POFMTCHAR", taken, files.head) == 0) return -2;
            number = text_of(taken);
        }
    }
    // This puts the row on file first; what is set in head and ext below reaches the file through
    // the FileRewritex at the end. Returning earlier would leave a bare header.
    if (poreq_create(files.head, number.c_str(), user.c_str(), head, ext) == 0) return -2;
    head.current_status = status;
    put(head.pl_company, _wdname);
    put(head.supplier_code, supplier);
    poreq_supplier_fill(head, 1, ext);
    put(head.mrp_flag, "Y");
    put(head.mrp_firm_planned, "N");
    put(head.required_date, "");
    // With no date here, the first line added supplies the requisition's date required.
    head.buyer_date = 0;
    put(head.next_id, authoriser);
    // Modes 0, 1 and 2 choose which analysis code receives the clerk's department: mode 1 fills
    // analysis_code_2. Another mode fills none. The size of the first code is used for all three,
    // so the three fields must stay the same width.
    const int dept = po_dept_mode();
    char* departments[] = {head.analysis_code_1, head.analysis_code_2, head.analysis_code_3};
    if (dept >= 0 && dept <= 2)
        std::snprintf(departments[dept], sizeof head.analysis_code_1, "%-10.10s",
                      text_of(field_text(clerk.department, 10)).c_str());
    head.create_date = static_cast<int32_t>(order_date);
    head.amend_date = static_cast<int32_t>(today());
    // The type number is the type padded to ten characters followed by the requisition number
    // padded to ten, so it can be built only once the number is known.
    if (using_da0569() && !run.pq_type.empty()) {
        std::snprintf(ext.typenum, sizeof ext.typenum, "%-10.10s%-10.10s", run.pq_type.c_str(), number.c_str());
        std::snprintf(ext.type_description, sizeof ext.type_description, "%-40.40s",
                      run.pq_type_description.c_str());
    }
    FXMarkColumns(POREQ_FILE, -1);
    if (FileRewritex(POREQ_FILE, SLOT, files.head, &head, &ext, nullptr, sizeof head, sizeof ext) < 0 ||
        errcode < 0)
        return -2;
    return 0;
}

// The nominal coding of a requisition line just written: a schedule
// line's coding carried over, else the line's default account. False when
// it could not be written (errcode).
bool mr_pq_line_coding(const poreq_row& head, const poreqd_row& line, const schedule_records& s) {
    char key[PONL_LINE_KEY + 1];
    std::snprintf(key, sizeof key, "%-10.10s%-4.4s", std::string(field_text(line.requisition_number, 10)).c_str(),
                  std::string(field_text(line.line_number, 4)).c_str());
    // A line bought under a schedule line takes over that line's codes and returns here, so no
    // default account is looked for.
    if (s.flags & SCHED_DETAIL) {
        char from[PONL_LINE_KEY + 1];
        std::snprintf(from, sizeof from, "%-10.10s%-6.6s%-4.4s", std::string(s.detail.contract, 10).c_str(),
                      std::string(s.detail.schedule_date, 6).c_str(),
                      std::string(field_text(s.detail.line_number, 4)).c_str());
        return ponl_codes_copy('S', from, 'R', key) != 0;
    }
    char analysis[33] = {};
    // The three analysis codes stand at offsets 0, 11 and 22 of one 33-byte block. They are copied
    // by length because each may hold a NUL, at which a string copy would stop.
    std::memcpy(analysis, line.analysis1, 11);
    std::memcpy(analysis + 11, line.analysis2, 11);
    std::memcpy(analysis + 22, line.analysis3, 11);
    const std::string segment = text_of(field_text(head.nl_company));
    char account[17] = "";
    // The account found for the line's category, analysis and segment is then entered with the
    // line's total in the requisition's currency. The line's totals must therefore be worked out
    // before the coding is written.
    ponl_code_find(key, text_of(field_text(line.nl_category)).c_str(), analysis, segment.c_str(), account, 'R',
                   nullptr, nullptr);
    char vat[4];
    std::snprintf(vat, sizeof vat, "%s", text_of(field_text(line.line_vat_code)).c_str());
    const int decimals = poreq_currency_decimals(text_of(field_text(head.pl_company)).c_str(),
                                                 text_of(field_text(head.currency_code)).c_str());
    return ponl_enter_code(key, account, line.total_fcost, analysis, segment.c_str(), decimals, 1, 'R', 0, nullptr,
                           nullptr, vat) != 0;
}

// One requisition line: 0 written (line and stock filled, the header's
// total and date required following it), or -6 to -10.
int mr_pq_add_line(poreq_row& head, poreqd_row& line, const std::string& stock_key, double quantity,
                   const std::string& date_text, double price, double base_price, bool differs, stock_row& stock,
                   schedule_records& s, const poreq_x& ext, bool nominal) {
    // The line is built, priced and tested against the schedule before anything is written, so a
    // refusal from -6 to -10 leaves the line table untouched. A failed write returns the
    // database's own status instead of one of those codes.
    mr_run& run = mr_run_state();
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-22.22s", stock_key.c_str());
    if (ARead(files.stock, DBI_EQUAL, key, 1, 0, &stock, sizeof stock) < 0) return -6;
    std::memset(&line, 0, sizeof line);
    const std::string number = text_of(field_text(head.requisition_number));
    put_full(line.requisition_number, number);
    const int n = poreq_line_next_number(files.lines, head.requisition_number);
    char ln[8];
    std::snprintf(ln, sizeof ln, "%4.4d", n);
    put(line.line_number, ln);
    mr_progress_field("detail", ln);
    put(line.line_type, "P");
    put(line.warehouse, stock_key.substr(0, 2));
    put(line.product_code, stock_key.substr(2));
    put(line.description, text_of(field_text(stock.description)));
    put(line.long_description, text_of(field_text(stock.long_description)));
    put(line.nl_category, text_of(field_text(run.nl_category ? stock.purch_cat : stock.sales_cat)));
    put(line.analysis1, text_of(field_text(head.analysis_code_1)));
    put(line.analysis2, text_of(field_text(head.analysis_code_2)));
    put(line.analysis3, text_of(field_text(head.analysis_code_3)));
    line.inv_by_qty = 'Y';
    line.serial_number = stock.serial_numbered[0] == 'S' ? 'Y' : 'N';
    line.date_required = static_cast<int32_t>(datchk(date_text.c_str()));
    // The requisition is required by the earliest of its lines, with 0 for no date yet. A header
    // at 500 moves to 480 for a line due then, and stays at 500 for one due at 520.
    if (head.buyer_date == 0 || head.buyer_date > line.date_required) {
        head.buyer_date = line.date_required;
        put(head.required_date, date_text);
    }
    char vat[8] = {};
    vat_matrix_lookup(vat, text_of(field_text(head.vat_type)).c_str(), text_of(field_text(stock.vat_type)).c_str(),
                      "");
    put(line.line_vat_code, vat);
    put(line.goods_vat_ind, "G");
    // Two quantities come from the one ordered: the purchase quantity multiplies the unit costs
    // into totals, and the stock quantity is held against the schedule's quantity limits. Mixing
    // them up would go wrong wherever the purchase unit is not the stock unit.
    const mr_line_units u = mr_purchase_units(stock, stock_key, quantity);
    put(line.unit_code, text_of(u.unit));
    put(line.unit_conv, u.op);
    put(line.stqtydp, u.stock_dp);
    put(line.qtydp, u.purchase_dp);
    line.unit_factor = u.factor;
    line.quantity = u.purchase_qty;
    line.stock_quantity = u.stock_qty;
    // The weight is taken to three decimals when STWEIGHTDP is blank.
    const std::string weight_dp = text_of(syskey_value("STWEIGHTDP"));
    line.weight = unit_qty_apply3(stock.weight, weight_dp.empty() ? 3 : std::atoi(weight_dp.c_str()), u.factor, u.op);
    const bool foreign = !text_of(field_text(head.currency_code)).empty();
    // A header without a rate counts as 1, which also keeps the division by the rate further down
    // from dividing by zero.
    const double rate = head.currency_rate == 0 ? 1 : head.currency_rate;
    // Under two-leg rates the requisition keeps the rates it was raised
    // at, from the base currency into its own: the line converts with
    // those, at its own date, not today's, as the requisition's costing
    // does. Order-line pricing takes the record the other way round.
    const bool kept_rates = using_da0659();
    if (kept_rates) {
        poreq_rates_setup_on(head, ext, line.date_required);
        po_line_set_requisition_rate(curr_rate_inverse(curr_last_rate()));
    }
    double order_cost = price, base_cost = base_price;
    // A schedule line's price replaces the recommendation's; -1 marks a line without one, while 0
    // is a price and is used. It is in the requisition's currency, so without kept rates 12.00 at
    // a rate of 1.5 gives a base cost of 8.00.
    if ((s.flags & SCHED_DETAIL) && s.detail.price != -1) {
        order_cost = s.detail.price;
        if (!foreign) base_cost = s.detail.price;
        else if (kept_rates) base_cost = pellround(poreq_local_of(s.detail.price, rate), run.value_decimals);
        else base_cost = pellround(s.detail.price / rate, run.value_decimals);
    }
    // This sets the unit costs that the discount and the totals below start from, so it has to
    // come before both.
    po_line_price(line, head, stock, run.value_decimals, u.purchase_dp, run.po_multi_unit, 0, u.unit, 'E', 'S', 0,
                  0, "", 0, 0, 'M', order_cost, base_cost, differs ? 1 : 0);
    // The net costs are worked out from the undiscounted ones, not from each other: 5 per cent
    // gives a factor of 0.95, and a unit cost of 20.00 becomes 19.00 net. They are set again here
    // before the totals are taken from them.
    if ((s.flags & SCHED_DETAIL) && s.detail.discount != 0) {
        line.discount = s.detail.discount;
        put(line.discount_type, "%");
        const double keep = (100 - s.detail.discount) / 100;
        line.net_st_unit_cost = pellround(line.stock_unit_cost * keep, run.value_decimals);
        line.net_st_foreign_cost = pellround(line.stock_unit_fcost * keep, run.value_decimals);
        line.net_unit_cost = pellround(line.unit_cost * keep, run.value_decimals);
        line.net_foreign_cost = pellround(line.foreign_cost * keep, run.value_decimals);
    }
    const int local_dec = syskey_localdec();
    const int currency_dec =
        foreign ? poreq_currency_decimals(text_of(field_text(head.pl_company)).c_str(),
                                          text_of(field_text(head.currency_code)).c_str())
                : local_dec;
    // Unit costs are kept to the run's value decimals and totals to those of their currency. A net
    // cost of 2.345 for 10 units totals 23.45 at two decimals, whereas rounding the unit cost
    // first would shift the total.
    line.total_cost = pellround(line.net_unit_cost * line.quantity, local_dec);
    line.total_fcost = pellround(line.net_foreign_cost * line.quantity, currency_dec);
    // The schedule's limits: a value failure outweighs a quantity one; a
    // limit of 0 or less is none.
    int quantity_error = 0, value_error = 0;
    // The action limit applies to this line alone, the other limit to what the schedule has used
    // plus this line. With a maximum of 100 and 80 used, a line of 20 passes, as reaching the
    // limit is allowed, and one of 25 makes 105 and gives -8.
    if (s.flags & SCHED_DETAIL) {
        if (s.detail.max_qty_action > 0 && line.stock_quantity > s.detail.max_qty_action) quantity_error = -7;
        else if (s.detail.max_qty > 0 && s.detail.quantity + line.stock_quantity > s.detail.max_qty)
            quantity_error = -8;
    }
    // Points at the running value the line will add to, on the date line or on the schedule, and
    // stays null when there is no schedule. The values compared are in the requisition's currency.
    double* used = nullptr;
    if (s.flags & SCHED_DATES) {
        if (s.dates.max_value_action > 0 && line.total_fcost > s.dates.max_value_action) value_error = -9;
        else if (s.dates.max_value > 0 && s.dates.value + line.total_fcost > s.dates.max_value) value_error = -10;
        used = &s.dates.value;
    } else if (s.flags & SCHED_HEAD) {
        if (s.head.max_value_action > 0 && line.total_fcost > s.head.max_value_action) value_error = -9;
        else if (s.head.max_value > 0 && s.head.value + line.total_fcost > s.head.max_value) value_error = -10;
        used = &s.head.value;
    }
    if (value_error != 0) return value_error;
    if (quantity_error != 0) return quantity_error;
    // The use is added once the limits have passed, and only to the working copies. The caller
    // stores them after the line has been written, so a line that fails adds nothing to the
    // schedule on file.
    if (s.flags & SCHED_DETAIL) s.detail.quantity += line.stock_quantity;
    if (used) *used += line.total_fcost;
    poreqd_x x{};
    FXMarkColumns(POREQD_FILE, -1);
    // A write that fails without setting a negative errcode still has to come back as an error, so
    // DBI_ERROR stands in; a plain errcode of 0 would read as success.
    if (FileWritex(POREQD_FILE, SLOT, files.lines, &line, &x, 0, sizeof line, sizeof x) == 0 || errcode < 0)
        return errcode < 0 ? errcode : DBI_ERROR;
    mr_progress_field("detail", "");
    if (nominal && !mr_pq_line_coding(head, line, s)) return errcode < 0 ? errcode : DBI_ERROR;
    // Changes the header in memory only; raise_one writes it after its own last changes to date,
    // status and buyer.
    head.total_cost += line.total_cost;
    return 0;
}

// One recommendation raised as a requisition line, inside the caller's
// transaction: 2 a new requisition, 1 a line on an existing one, 0
// rejected (the caller aborts its transaction, which takes a new header
// with it).
int raise_one(mrmrpr_row& r, bool batch) {
    // The order matters here: the named requisition is locked and checked, then the schedule is
    // checked and locked, then a header is created if none was found, then the line, the
    // schedule's use and at last the header are written. A return of 0 or less means the caller
    // must abort, as some of this may already be on file.
    mr_run& run = mr_run_state();
    std::string number = text_of(std::string(r.existing_order, 10));
    if (run.reject_zero_due && r.rec_date == 0) {
        if (batch) mr_reject("date_due_zero_p", datconv(1), number);
        else mr_reject("date_due_zero_dp", datconv(1));
        return 0;
    }
    poreq_row head{};
    poreq_x ext{};
    bool existing = false;
    if (!number.empty()) {
        mr_progress_field("order", number);
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%-10.10s", number.c_str());
        // A held requisition is waited for within the bound; no line goes
        // onto one that was not read with lock.
        const int found = mr_locked_read(files.head, key, &head, sizeof head, "pq_rec_locked", number);
        if (found == LOCKED) {
            mr_reject("pq_locked", number);
            return 0;
        }
        // A number that is not on file is no rejection: existing stays false, and
        // mr_pq_create_header raises a new requisition under that number.
        if (found >= 0) {
            // The locked read settles who holds the record. This second read fetches the extension
            // row too, which the rewrite at the end needs along with the header.
            FXMarkColumns(POREQ_FILE, -1);
            FileReadx(POREQ_FILE, SLOT, files.head, 'D', 1, key, 1, &head, &ext, 0, sizeof head, sizeof ext);
            if (errcode < 0) {
                dbi_unlock(files.head, 0);
                mr_reject("pq_locked", number);
                return 0;
            }
            if (head.current_status == '5') {
                dbi_unlock(files.head, 0);
                mr_reject("pq_completed", number);
                return 0;
            }
            // A requisition without a supplier accepts the line; one with a supplier accepts it
            // only from the same supplier.
            const std::string theirs = text_of(field_text(head.supplier_code));
            if (!theirs.empty() && theirs != text_of(std::string(r.supplier, 8))) {
                dbi_unlock(files.head, 0);
                mr_reject("pq_wrong_supp", number, theirs);
                return 0;
            }
            // A requisition keyed by hand may carry its date required
            // as text only.
            const std::string required = text_of(field_text(head.required_date));
            if (head.buyer_date == 0 && !required.empty())
                head.buyer_date = static_cast<int32_t>(datchk(required.c_str()));
            existing = true;
        }
    }
    schedule_records s;
    // Must come before the due date is put into text below, as the check may move the
    // recommendation to its schedule line's date, and the line and header are to follow that date.
    int code = mr_pq_sched_check(r, s);
    if (code == 0 && s.flags != 0) code = mr_pq_sched_lock(s);
    if (code == 0 && !existing) {
        // A release date still ahead becomes the creation date when the run asks for it; one
        // already past, or today's, gives today.
        const long order_date = run.order_date_recommended && r.release_date > today() ? r.release_date : today();
        code = mr_pq_create_header(r, order_date, head, ext, number);
        if (code == 0) {
            mr_progress_field("order", number);
            if (batch && run.buyer_auth == 'A') mr_buyer_list_add(number);
        }
    }
    if (code != 0) {
        mr_pq_sched_unlock();
        dbi_unlock(files.head, 0);
        const std::string text = mr_pq_error_message(code, false, r);
        if (run.direct) mr_tell(text);
        else mr_syserr(text);
        return 0;
    }
    // The line.
    const std::string stock_key = mr_rec_warehouse(r) + mr_rec_product(r);
    const std::string date = mr_rec_due_text(r);
    // Taken from the header as it now stands, so new and existing requisitions are treated alike.
    // In a foreign currency the line starts from the supplier's price, otherwise from the base
    // price.
    const bool foreign = !text_of(field_text(head.currency_code)).empty();
    const double price = foreign ? pellround(r.supplier_price, run.value_decimals) : r.base_price;
    const bool differs = pellround(r.base_price - r.reference_price, run.value_decimals) != 0;
    poreqd_row line{};
    stock_row stock{};
    // A blank or "NO" in NL_INSTAL means no nominal coding. Otherwise the setup needs the header's
    // company and rate, and ponl_close follows whether or not the line succeeded.
    const std::string ledger = text_of(syskey_value("NL_INSTAL"));
    const bool nominal = !ledger.empty() && ledger != "NO";
    if (nominal) ponl_setup(text_of(field_text(head.pl_company)).c_str(), head.currency_rate);
    code = mr_pq_add_line(head, line, stock_key, r.order_qty, date, price, r.base_price, differs, stock, s, ext,
                          nominal);
    if (nominal) ponl_close();
    if (code == 0 && s.flags != 0) {
        const int rewritten = mr_pq_sched_rewrite(s);
        if (rewritten < 0) code = rewritten;
    }
    mr_pq_sched_unlock();
    if (code != 0) {
        dbi_unlock(files.head, 0);
        // Codes down to -16 belong to the requisition steps and have texts of their own. Anything
        // lower, such as -30, is reported as a failed line with the number and the code.
        const std::string text =
            code < -16 ? fmsg("pq_line_failed", number, code) : mr_pq_error_message(code, false, r);
        if (run.direct) mr_tell(text);
        else mr_syserr(text);
        // The line failure of a batch is logged, not counted; the caller
        // takes a new header back with the transaction.
        return batch ? -1 : 0;
    }
    ++run.pq_lines;
    if (run.print_open)
        mr_order_print_line('Q', nullptr, nullptr, "mr_mrp_orders", std::string(1, r.action).c_str(), &line);
    const std::string buyer(field_text(stock.buyer, 8));
    if (batch && run.buyer_auth == 'A') mr_buyer_list_note(number, buyer);
    if (!batch && !existing && run.buyer_auth == 'A') put(head.buyer_id, buyer);
    head.amend_date = static_cast<int32_t>(today());
    // Applied over what mr_pq_add_line did to the same fields. A recommendation without a date
    // clears the date required even if other lines had set one; otherwise only an earlier date
    // replaces the present one.
    if (r.rec_date == 0) {
        put(head.required_date, "");
        head.buyer_date = 0;
    } else if (head.buyer_date == 0 || r.rec_date < head.buyer_date) {
        put(head.required_date, date);
        head.buyer_date = r.rec_date;
    }
    // A line added by the run can lower an existing requisition's status but not raise it. One at
    // '3' drops to '1' in a run at '1', while one at '0' stays there in a run at '3'.
    if (existing && head.current_status > run.pq_status) head.current_status = run.pq_status;
    // A requisition authorised at '3' stays there only while its total is
    // within the user's limit.
    if (head.current_status == '3' && !po_value_limit_check(user_id().c_str(), head.total_cost))
        head.current_status = '2';
    FXMarkColumns(POREQ_FILE, -1);
    const int rewritten = FileRewritex(POREQ_FILE, SLOT, files.head, &head, &ext, nullptr, sizeof head, sizeof ext);
    dbi_unlock(files.head, 0);
    if (rewritten < 0 || errcode < 0) {
        mr_reject("pq_not_written", number, rewritten < 0 ? rewritten : errcode);
        return batch ? -1 : 0;
    }
    std::snprintf(run.reply, sizeof run.reply, "Q%-10.10s", number.c_str());
    if (!existing) ++run.pq_created;
    return existing ? 1 : 2;
}

// The automatic buyer of the requisitions raised in the batch.
void buyers_set() {
    std::string number, buyer;
    // Runs after the raising loop, from the buyers noted as the lines were raised. Each
    // requisition has a transaction of its own, so one that is in use or cannot be written is
    // logged and left uncommitted, and the others still get their buyer.
    while (mr_buyer_list_take(number, buyer)) {
        mr_progress_field("order", number);
        dbi_transaction t;
        poreq_row h{};
        poreq_x x{};
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%-10.10s", number.c_str());
        if (mr_locked_read(files.head, key, &h, sizeof h, "pq_rec_locked", number) < 0) {
            mr_syserr(fmsg("pq_locked", number));
            continue;
        }
        FXMarkColumns(POREQ_FILE, -1);
        FileReadx(POREQ_FILE, SLOT, files.head, 'D', 1, key, 1, &h, &x, 0, sizeof h, sizeof x);
        put(h.buyer_id, buyer);
        const int rewritten = FileRewritex(POREQ_FILE, SLOT, files.head, &h, &x, nullptr, sizeof h, sizeof x);
        dbi_unlock(files.head, 0);
        if (rewritten < 0) mr_syserr(fmsg("pq_not_written", number, rewritten));
        else t.commit();
    }
}

// Under rule 3 a requisition starts at '0' or goes straight to '3', with nothing between. The
// refusal is filled in even when the status is valid, so it means something only when the result
// is false.
bool status_valid(int rule, char status, const char** refusal) {
    if (rule == 3) {
        *refusal = "invalid_status_3";
        return status == '0' || status == '3';
    }
    *refusal = "invalid_status_0";
    return status >= '0' && status <= '3';
}

// The schedule number of the status screen: blank, or a schedule on file,
// not suspended, of the recommendation's supplier (taken from it when the
// recommendation has none).
bool schedule_number_valid(const std::string& number, std::string& supplier) {
    if (number.empty()) return true;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", schedule_key(number).c_str());
    posched_row h{};
    if (ARead(files.sched, DBI_EQUAL, key, 1, 0, &h, sizeof h) < 0) {
        fpopmsg("record_missing", number);
        return false;
    }
    if (h.suspended == 'Y') {
        fpopmsg("sched_suspended", number);
        return false;
    }
    const std::string theirs = text_of(field_text(h.supplier_code));
    // The supplier is changed for the caller here, even to a blank when the schedule has none. A
    // schedule without a supplier is refused only against a recommendation that has one.
    if (supplier.empty()) {
        supplier = theirs;
        return true;
    }
    if (theirs.empty()) {
        fpopmsg("sched_supp_blank", number);
        return false;
    }
    if (theirs != supplier) {
        fpopmsg("different_supps", theirs, supplier);
        return false;
    }
    return true;
}

}  // namespace

// The field has no closing NUL, so it is read by its ten characters. Trailing blanks go, and an
// empty result means the recommendation names no schedule.
std::string mr_rec_schedule(const mrmrpr_row& r) { return text_of(std::string(r.schedule_number, 10)); }

// Settles the run's status and, on a direct run, the recommendation's schedule; false when the
// clerk gave up or a setting or status was refused. The recommendation may be null: no schedule is
// then shown to begin with, and none is checked against it or stored.
bool mr_pq_status_entry(mrmrpr_row* r) {
    mr_run& run = mr_run_state();
    const int rule = po_jump_auth_load();
    const bool rule_zero = text_of(syskey_value("POJUMPAUTH")) == "0";
    if (!rule_zero && rule != 3 && rule != 4 && rule != 5) {
        if (run.clerk) fpopmsg("invalid_POJUMPAUTH");
        else mr_syserr(fmsg("invalid_POJUMPAUTH"));
        return false;
    }
    // Under rules 4 and 5 the clerk has no choice and the status is '0', so the screen appears
    // only when a direct run still needs its schedule number.
    const bool offer_status = rule_zero || rule == 3;
    const bool confirm = run.direct;
    if (!offer_status) run.pq_status = '0';
    if (!offer_status && !confirm) return true;
    const char* form = confirm ? "inst_status_entry" : "status_entry";
    openform(form);
    char status[4] = {};
    char initial[4] = {};
    if (offer_status && getinitval("requisition_status", initial) == 0)
        std::snprintf(status, sizeof status, "%.1s", initial);
    else
        std::snprintf(status, sizeof status, "%c", run.pq_status);
    char schedule[12] = {};
    if (r) std::snprintf(schedule, sizeof schedule, "%s", mr_rec_schedule(*r).c_str());
    // Without a clerk the form's own status stands.
    if (!run.clerk) {
        closform(form);
        const char* refusal = "";
        if (offer_status && !status_valid(rule_zero ? 0 : rule, status[0], &refusal)) {
            mr_syserr(fmsg(refusal));
            return false;
        }
        run.pq_status = status[0];
        return true;
    }
    // The schedule checks on this screen need the tables. They are closed again on leaving, and
    // mr_direct_purch_reqs opens them afresh for the raising.
    if (confirm) open_pq_files();
    bool accepted = false;
    int start = 1;
    for (;;) {
        // Fields are numbered as they are put on the screen, so the schedule is field 2 when the
        // status can be typed and field 1 when it is only displayed. The numbers are kept so that
        // a refusal can send the cursor back to the field at fault.
        int n = 1;
        int f_status = 0, f_schedule = 0;
        if (offer_status) {
            f_status = n;
            usefield(n++, "requisition_status", 0, status, "S1");
        } else {
            putfield(form, "requisition_status", status);
        }
        if (confirm) {
            f_schedule = n;
            usefield(n++, "schedule_number", 0, schedule, "S10");
            allowkey({1, 2, 8, 9, 0});
            fkeys(fmsg("list_129"));
        } else {
            allowkey({1, 8, 9, 0});
            fkeys(fmsg("list_189a"));
        }
        const int key = get(start, 1);
        allowkey({});
        if (key == 1) break;
        if (key == 2 && confirm) {
            char chosen[16] = {};
            // The browse works on a copy, and a browse left without a choice keeps what was typed.
            std::snprintf(chosen, sizeof chosen, "%s", schedule);
            if (po_schedule_browse(chosen)) std::snprintf(schedule, sizeof schedule, "%.10s", chosen);
            start = f_schedule;
            continue;
        }
        if (key != 8 && key != 9) {
            bell();
            continue;
        }
        const char* refusal = "";
        if (offer_status && !status_valid(rule_zero ? 0 : rule, status[0], &refusal)) {
            fpopmsg(refusal);
            start = f_status;
            continue;
        }
        // A local copy that schedule_number_valid may fill from the schedule. It reaches the
        // recommendation only on acceptance, so giving up leaves the recommendation unchanged.
        std::string supplier = r ? text_of(std::string(r->supplier, 8)) : "";
        const std::string typed = text_of(trim(schedule));
        if (confirm && !schedule_number_valid(typed, supplier)) {
            start = f_schedule;
            continue;
        }
        if (confirm && !typed.empty() && r) {
            // The check can move the date of the row it is given, so it works on a copy. The
            // recommendation keeps its own date until it is raised, when raise_one makes the same
            // check again.
            mrmrpr_row trial = *r;
            put_full(trial.schedule_number, typed);
            schedule_records s;
            const int code = mr_pq_sched_check(trial, s);
            if (code != 0) {
                mr_pq_error_message(code, true, trial);
                start = f_schedule;
                continue;
            }
        }
        // Key 8 tests the entries and stays on the screen; only key 9 goes on to store them.
        if (key == 8) continue;
        run.pq_status = status[0];
        if (r) {
            // A blank entry clears the schedule. Without the field on the form, the entry still
            // holds what the recommendation had, so storing it changes nothing.
            put_full(r->schedule_number, typed);
            if (text_of(std::string(r->supplier, 8)).empty()) put_full(r->supplier, supplier);
        }
        accepted = true;
        break;
    }
    if (confirm) close_pq_files();
    closform(form);
    return accepted;
}

// Walks the 'P' recommendations of the run in key order, raising each in a transaction of its own
// and erasing it once raised. The buyers are set in a second pass, after the loop.
void mr_purch_reqs() {
    mr_run& run = mr_run_state();
    mr_buyer_list_clear();
    mr_progress_field("progress", fmsg("creating_reqs"));
    if (!open_pq_files()) {
        // Kept before the closing calls, so that the message reports why the open failed whatever
        // they do to errcode.
        const int failed = errcode;
        close_pq_files();
        mr_abort_program(fmsg("po_files_not_open", failed));
        return;
    }
    const int h = run.recommendations;
    char key[RECORD_KEY_MAX + 1] = {};
    // A key of 'P' and blanks starts the reading at the first recommendation of that type; the
    // loop ends at the first row of another type.
    std::snprintf(key, sizeof key, "%-35.35s", "P");
    bool first = true;
    for (;;) {
        mrmrpr_row r{};
        if (mr_rec_next(h, key, first, r) < 0 || r.rec_type != 'P') break;
        first = false;
        // The key is rebuilt from each row read, so the next read goes on from there even when
        // that row has been erased meanwhile.
        std::snprintf(key, sizeof key, "%s", mr_rec_key(r).c_str());
        if (r.action != 'N') continue;
        mr_progress(r);
        if (mr_rec_skipped(r)) continue;
        // One recommendation, one transaction: a rejection or a failed
        // line leaves nothing of it, not even a new requisition's header.
        dbi_transaction t;
        mrmrpr_row locked{};
        char k[RECORD_KEY_MAX + 1] = {};
        std::snprintf(k, sizeof k, "%s", key);
        // Read again inside the transaction, as the row may have changed or gone since the loop
        // found it. One that cannot be read now is passed over and not counted as rejected.
        if (ARead(h, DBI_EQUAL, k, 1, 1, &locked, sizeof locked) < 0) continue;
        // raise_one may change the date in its row, so the row as it stands on file is kept for
        // the tag and the erase.
        const mrmrpr_row as_read = locked;
        const int before = run.pq_created;
        const int raised = raise_one(locked, true);
        if (raised <= 0) {
            t.abort();
            run.pq_created = before;
            // Only a result of 0 counts as a rejection; -1 marks a line or header that failed to
            // be written and has already been reported.
            if (raised == 0 && !run.stopped) ++run.pq_rejected;
            if (run.stopped) break;
            continue;
        }
        mr_tag_record(as_read);
        // The erase and the requisition are committed together. If the requisition went in alone,
        // the recommendation would still be there and the next run would order the same goods
        // again.
        const int erased = mr_rec_erase(h, as_read);
        if (erased < 0 || t.commit() < 0) {
            mr_syserr(fmsg("rec_not_erased", mr_rec_key(as_read), erased < 0 ? erased : errcode));
            ++run.pq_rejected;
        }
        if (run.stopped) break;
    }
    if (run.buyer_auth == 'A' && !run.stopped) buyers_set();
    mr_buyer_list_clear();
    close_pq_files();
    for (const char* f : {"progress", "requirement", "order"}) mr_progress_field(f, "");
}

// Raises the one recommendation the run was given and passes on raise_one's result: 2 for a new
// requisition, 1 for a line on an existing one, and 0 for a failure at any step, the erase and the
// commit included.
int mr_direct_purch_reqs() {
    mr_run& run = mr_run_state();
    if (!open_pq_files()) {
        const int failed = errcode;
        close_pq_files();
        mr_tell(fmsg("po_files_not_open", failed));
        return 0;
    }
    // Closes the tables on each way out below. It is declared before the transaction and so
    // destroyed after it, which means the transaction has ended before its tables are closed.
    struct closer {
        ~closer() { close_pq_files(); }
    } closing;
    dbi_transaction t;
    // A copy, because the schedule's date may be put into it; the tag and the messages use the
    // recommendation as given.
    mrmrpr_row r = *run.given;
    const int raised = raise_one(r, false);
    if (raised <= 0) {
        t.abort();
        return 0;
    }
    mr_tag_record(*run.given);
    // No key is passed, so this erases the record the recommendations handle stands on. The caller
    // must have left it on the given recommendation, and nothing before this point may move it.
    const int erased = AErase(run.recommendations);
    if (erased < 0) {
        t.abort();
        mr_tell(fmsg("rec_not_erased", mr_rec_key(*run.given), erased));
        return 0;
    }
    if (t.commit() < 0) {
        mr_tell(fmsg("rec_not_erased", mr_rec_key(*run.given), errcode));
        return 0;
    }
    return raised;
}
