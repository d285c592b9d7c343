/*
 * Copies a production route onto a works order. The route header is read first, after a possible
 * change to a superseding route, and settles the order's specification, batch quantity and batch
 * mode. The operations are then read in key order, and each becomes a works order operation with
 * its description, material and tool lines and, where it is done outside, a subcontract operation.
 * Quantities fall from operation to operation by the losses before them. The order header is
 * changed in memory only, and a failing write ends the load with its status.
 */
#include "common/works_orders/route_load/route_load.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/record_services.h"
#include "common/projects/works_projects/operation_projects.h"
#include "common/works/works_tables/works_lines.h"
#include "extensions/projects_works.h"
#include "records/access/extension_engine.h"
#include "common/works_orders/alternatives/bom_route_alternatives.h"
#include "platform/base/dates.h"
#include "records/services/using.h"
#include "tables/stock_code_lookups.h"
#include "tables/works_lines.h"
#include "tables/works_orders.h"
#include "tables/works_routes.h"

namespace {

// Answered when the route header cannot be read. The order header has not been changed by then,
// though route_key may already hold a superseding route.
constexpr int NO_ROUTE = -100;
constexpr int FILE_WSROUTD = 436;
constexpr int FILE_WSALTRD = 442;
constexpr int FILE_WSMC = 463;
constexpr int FILE_WSEM = 464;
constexpr int FILE_WSWC = 465;
constexpr int FILE_WSSK = 466;
constexpr int FILE_WSWOP = 467;
constexpr int FILE_WSSCRD = 852;
constexpr int FILE_WSSCRX = 853;
constexpr int FILE_WSSCWOP = 854;
// The end of the fields a subcontract detail hands to its operation.
constexpr size_t DETAIL_FIELDS_END = 1070;
constexpr int FILE_WSSCWX = 855;

// The description of a resource of an operation: a machine "M" or work
// centre "W", or (labour) an operator "O" or skill "S"; blank when missing
// or of another type.
std::string resource_description(char type, const char* code, bool labour) {
    // Stays -1 for a type that does not fit the kind of resource, for example 'O' asked for as a
    // machine, and the description is then blank.
    int file = -1;
    if (!labour && type == 'M') file = FILE_WSMC;
    if (!labour && type == 'W') file = FILE_WSWC;
    if (labour && type == 'O') file = FILE_WSEM;
    if (labour && type == 'S') file = FILE_WSSK;
    if (file < 0 || trim(field_text(code, 11)).empty()) return "";
    const int h = FileOpen(file, 1);
    wsmc_row r{};  // every resource row starts with its code and description
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s", code);
    // A resource that cannot be read costs only its description; the operation is still loaded
    // with the code.
    if (h < 0 || ARead(h, DBI_EQUAL, key, 1, 0, &r, sizeof r) < 0) return "";
    return std::string(rtrim(field_text(r.description)));
}

void runlog_or_popup(const std::string& text) {
    if (user_present())
        pop_a(text);
    else
        runlog_write(text);
}

// Trailing spaces go and a slash is added when missing, so "/data/ws  " becomes "/data/ws/". An
// empty setting stays empty, and the file name is then used without a directory.
std::string dir_of(const char* key) {
    std::string d = syskey_get(key, "00");
    while (!d.empty() && d.back() == ' ') d.pop_back();
    if (!d.empty() && d.back() != '/') d += '/';
    return d;
}

// Asks the clerk the list "list_19" titled title with the text; true on F9.
// A run without a clerk takes the default (no) and logs the question.
bool ask_take(const std::string& title, const std::string& text, const char* legend = "list_19") {
    if (!user_present()) {
        runlog_write(title + ": " + text);
        return false;
    }
    return poplist_keys({title, text, fmsg(legend)}, {1, 9}) == 9;
}

// Trims and refills the field, so the two fields may differ in width and the source needs no
// terminating zero.
template <size_t N, size_t M>
void copy_text(char (&to)[N], const char (&from)[M]) {
    field_set(to, rtrim(field_text(from, M)));
}

// The key of a route line of the operation (4 digits) and kind.
void route_line_key(char* out, size_t size, const wsroutd_row& op, char kind) {
    // The key is 22 characters of route, 4 digits and the kind, 27 in all, which is the length
    // copy_lines compares. Operation "010" of kind 'D' ends in "0010D".
    std::snprintf(out, size, "%-22.22s%04d%c", op.route_key, std::atoi(std::string(op.operation, 3).c_str()), kind);
}

void wo_line_key(char* out, size_t size, const char* order, int sequence, char kind, int line) {
    // The remainders keep each number within its width, so the key is always 18 characters. Order
    // W1, sequence 3, second tool line gives "W1", eight spaces and "0003T001".
    std::snprintf(out, size, "%-10.10s%04d%c%03d", order, sequence % 10000, kind, line % 1000);
}

// With subcontracting, the cross-reference of a route line (when it has
// one) for the works order line it became.
int copy_xref(const char* route_line, const char* order_line, bool subcontracting) {
    // Answers 0 whenever there is nothing to copy: no subcontracting, a file that does not open,
    // or a route line without a cross-reference. Only a failing write gives an error.
    if (!subcontracting) return 0;
    const int h = FileOpen(FILE_WSSCRX, 2);
    const int to = FileOpen(FILE_WSSCWX, 2);
    if (h < 0 || to < 0) return 0;
    wsscrx_row x{};
    char key[40];
    std::snprintf(key, sizeof key, "%.30s", route_line);
    if (ARead(h, DBI_EQUAL, key, 1, 0, &x, sizeof x) < 0) return 0;
    wsscwx_row row{};
    std::memcpy(row.line_key, order_line, sizeof row.line_key);
    row.flag_1 = x.flag_1;
    row.flag_2 = x.flag_2;
    row.flag_3 = x.flag_3;
    return AWrite(to, &row, sizeof row, 0) < 0 ? errcode : 0;
}

// The description, material and tool lines of the route operation become
// lines of the works order operation of sequence, numbered from 0 per
// kind. 0, or a failing write's status.
int copy_lines(const wsroutd_row& op, const char* order, int sequence, bool subcontracting) {
    // The three loops work alike: find places the read at the prefix, next reads on, and the first
    // line with other leading characters ends the loop. The new lines are keyed by the operation's
    // sequence on the order, not by its operation number.
    char key[40], prefix[40], to[24];
    int n = 0;
    route_line_key(prefix, sizeof prefix, op, 'D');
    std::snprintf(key, sizeof key, "%s", prefix);
    wsroute_find(key);
    wsroute_row d{};
    while (wsroute_next(key, 0, &d) && std::memcmp(d.line_key, prefix, 27) == 0) {
        wswoe_row e{};
        wo_line_key(to, sizeof to, order, sequence, 'D', n++);
        field_set(e.line_key, to);
        field_set(e.text, field_text(d.text));
        if (!wswoe_write(&e)) return errcode;
        if (copy_xref(d.line_key, to, subcontracting) < 0) return errcode;
    }
    // Each kind counts from 0 again. Gaps in the route's own line numbers are closed, since n
    // rises by one for each line copied.
    n = 0;
    route_line_key(prefix, sizeof prefix, op, 'M');
    std::snprintf(key, sizeof key, "%s", prefix);
    wsroutm_find(key);
    wsroutm_row m{};
    while (wsroutm_next(key, 0, &m) && std::memcmp(m.line_key, prefix, 27) == 0) {
        wswom_row e{};
        wo_line_key(to, sizeof to, order, sequence, 'M', n++);
        field_set(e.line_key, to);
        field_set(e.code, field_text(m.code));
        e.amount_1 = m.amount_1;
        e.amount_2 = m.amount_2;
        field_set(e.description, field_text(m.description));
        field_set(e.extra, "        ");
        if (!wswom_write(&e)) return errcode;
        if (copy_xref(m.line_key, to, subcontracting) < 0) return errcode;
    }
    n = 0;
    route_line_key(prefix, sizeof prefix, op, 'T');
    std::snprintf(key, sizeof key, "%s", prefix);
    wsroutt_find(key);
    wsroutt_row t{};
    while (wsroutt_next(key, 0, &t) && std::memcmp(t.line_key, prefix, 27) == 0) {
        wswot_row e{};
        wo_line_key(to, sizeof to, order, sequence, 'T', n++);
        field_set(e.line_key, to);
        field_set(e.code, field_text(t.code));
        e.amount_1 = t.amount_1;
        e.amount_2 = t.amount_2;
        field_set(e.description, field_text(t.description));
        field_set(e.extra, "        ");
        if (!wswot_write(&e)) return errcode;
        if (copy_xref(t.line_key, to, subcontracting) < 0) return errcode;
    }
    return 0;
}

// The subcontract operation of an operation done outside, planned by
// SCOPDATE: 0 from the order's start (the date at 390, else the date
// entered) plus the detail's offset for its duration; 1 back from the
// date required; other values unplanned. A missing detail gives
// "invalid_outwork" and an operation holding only its key.
int subcontract_operation(const wsroutd_row& op, const wswop_row& w, const bmwoh_row& header) {
    const int details = FileOpen(FILE_WSSCRD, 2);
    const int out = FileOpen(FILE_WSSCWOP, 2);
    if (out < 0) return out;
    wsscwop_row s{};
    // The 14 characters are the order number (10), the operation (3) and its kind (1), the same
    // key as the works order operation has.
    field_set(s.op_key, std::string_view(w.op_key, 14));
    wsscrd_row d{};
    char key[32];
    std::snprintf(key, sizeof key, "%-22.22s%.3s", op.route_key, op.operation);
    if (details < 0 || ARead(details, DBI_EQUAL, key, 1, 0, &d, sizeof d) < 0) {
        runlog_or_popup(fmsg("invalid_outwork", rtrim(std::string(key))));
        // The operation is written even without its detail, so the order still has a subcontract
        // row for it; the message names the route and operation.
        return AWrite(out, &s, sizeof s, 0) < 0 ? errcode : 0;
    }
    // The detail's fields follow its 26-character key as the operation's
    // follow its 16: codes, references, text lines, flags and prices come
    // over as they stand, up to the detail's planning days.
    static_assert(sizeof(wsscrd_row) >= DETAIL_FIELDS_END && sizeof(wsscwop_row) >= DETAIL_FIELDS_END - 10);
    // The offsets differ by 10 because the keys are 26 and 16 long. Bytes 26 to 1069 of the detail
    // land at 16 to 1059 of the operation, within the sizes asserted above. A change to either
    // row's layout before its planning days needs a look at this copy.
    std::memcpy(reinterpret_cast<char*>(&s) + 16, reinterpret_cast<const char*>(&d) + 26, DETAIL_FIELDS_END - 26);
    const int plan = syskey_int("SCOPDATE", "00");
    long start = 0, end = 0;
    if (plan == 0) {
        long base = datchk(field_text(header.date_390));
        if (base <= 0) base = datchk(field_text(header.date_entered));
        // With an offset of 2 days and a duration of 5, the work starts 2 days after the base date
        // and ends 7 days after it.
        start = base + d.start_offset;
        end = start + d.duration;
    } else if (plan == 1) {
        end = datchk(field_text(header.date_required));
        // Planned back from the end: with a duration of 5 the start is 5 days before the date
        // required, and the detail's offset plays no part.
        start = end - d.duration;
    }
    // A day of 0 or less is written as a blank date, as are both dates when the order is not
    // planned.
    field_set(s.start_date, plan == 0 || plan == 1 ? (start > 0 ? datconv(start) : std::string()) : std::string());
    field_set(s.end_date, plan == 0 || plan == 1 ? (end > 0 ? datconv(end) : std::string()) : std::string());
    return AWrite(out, &s, sizeof s, 0) < 0 ? errcode : 0;
}

}  // namespace

// Answers 0, or 1 when a superseding route was loaded in place of the one asked for, and a
// negative value on failure. A route_option of -2 or -3 means that route_key already names an
// alternative route.
int route_load(char* route_key, bmwoh_row& header, const char* project, int route_option,
               int supersede_option) {
    app_context_scope app("wr", "route_load", 10);
    bool alternative = route_option == -2 || route_option == -3;
    const std::string ws = dir_of("WSFILESDD");
    int result = 0;
    // A superseding route valid on the day: taken always when the caller
    // asks or WSSUPERLD says ALWAYS, after the clerk's answer with PROMPT.
    if (using_project("DA0492", 0) && route_option > 0) {
        const std::string setting(trim(syskey_get("WSSUPERLD", "00")));
        // A negative supersede_option wins over the setting, so even PROMPT does not ask then. Any
        // setting but PROMPT or ALWAYS gives 0, and no superseding route is looked for.
        const char how = supersede_option < 0 ? 'A' : setting == "PROMPT" ? 'P' : setting == "ALWAYS" ? 'A' : 0;
        wsrouth_row super{};
        wsaltrx_row xref{};
        if (how && route_alt_find(route_key, &super, &xref, route_option)) {
            const bool take = how == 'A' || ask_take(fmsg("route_superseeded"),
                                                     fmsg("old_new_route", rtrim(std::string(route_key, 22)),
                                                          rtrim(std::string(xref.alternative, 22))),
                                                     "list_19_super");
            if (take) {
                // Replaces the key in the caller's own buffer, which must be writable and hold at
                // least 22 characters. From here on the header and the operations are read from
                // the alternative route files.
                std::memcpy(route_key, xref.alternative, 22);
                result = 1;
                alternative = true;
            }
        }
    }
    wsrouth_row route{};
    {
        dbi_handle headers;
        AOpen((ws + (alternative ? "wsaltrh.m" : "wsrouth.m")).c_str(), nullptr, 0, headers.out(), 0, 0);
        char key[23];
        std::snprintf(key, sizeof key, "%-22.22s", route_key);
        if (!headers.ok() || ARead(headers.get(), DBI_EQUAL, key, 1, 0, &route, sizeof route) < 0) return NO_ROUTE;
    }
    const int dp = std::atoi(std::string(field_text(header.quantity_decimals)).c_str());
    copy_text(header.specification_number, route.specification_number);
    copy_text(header.spec_revision, route.spec_revision);
    // An order without a batch quantity takes the route's. Where both are set and differ, say 50
    // on the order and 100 on the route, the clerk decides; a run without one keeps the 50.
    if (header.batch_quantity == 0 || header.batch_quantity == route.batch_quantity) {
        header.batch_quantity = route.batch_quantity;
    } else {
        char old_q[32], new_q[32];
        std::snprintf(old_q, sizeof old_q, "%20.*f", dp, header.batch_quantity);
        std::snprintf(new_q, sizeof new_q, "%20.*f", dp, route.batch_quantity);
        if (ask_take(fmsg("update_batch"), fmsg("old_new_size", trim(old_q), trim(new_q))))
            header.batch_quantity = route.batch_quantity;
    }
    // A zero byte counts as a blank mode, so a header that was only zeroed takes the route's mode
    // without a question.
    const char order_mode = header.batch_mode[0] ? header.batch_mode[0] : ' ';
    const char route_mode = route.batch_mode[0] ? route.batch_mode[0] : ' ';
    if (order_mode == ' ') {
        header.batch_mode[0] = route_mode;
    } else if (order_mode != route_mode) {
        char k1[8], k2[8];
        std::snprintf(k1, sizeof k1, "mode_%c", order_mode);
        std::snprintf(k2, sizeof k2, "mode_%c", route_mode);
        if (ask_take(fmsg("update_batch_mode"), fmsg("old_new_mode", fmsg(k1), fmsg(k2))))
            header.batch_mode[0] = route_mode;
    }

    dbi_handle details, operations;
    // Operations that cannot be opened are not an error: the loop below does not run and the order
    // ends with 0 operations. The works order operations in wswop.m must open, or the load stops.
    AOpen((ws + (alternative ? "wsaltrd.m" : "wsroutd.m")).c_str(), nullptr, 0, details.out(), 0, 0);
    if (AOpen((ws + "wswop.m").c_str(), nullptr, 1, operations.out(), 1, 0) < 0) return errcode;
    struct tickover_form {
        bool open = false;
        // Closes the progress form on each return below, including those after a failed write.
        ~tickover_form() {
            if (open) closform("tickover");
        }
    } tickover;
    if (user_present()) {
        tickover.open = openform("tickover") >= 0;
        if (tickover.open) putfield("tickover", "text", fmsg("loading_ops"));
    }
    const bool subcontracting = using_project("DA0553", 0) != 0;
    if (alternative && !ws_combined_tables()) ws_use_alt_routes();
    struct main_routes_again {
        // Puts the main routes back on each return from here on, also when they were never
        // switched, so that later readers are not left on the alternative ones.
        ~main_routes_again() { ws_use_main_routes(); }
    } main_again;
    double carried_loss = 0;
    double last_quantity = header.quantity_required;
    int sequence = 0;
    int count = 0;
    char last_op[8] = "";
    wsroutd_row op{};
    char key[32];
    std::snprintf(key, sizeof key, "%-22.22s", route_key);
    // Places the read at the route. The loop then goes forward in key order and stops at the first
    // operation of another route.
    if (details.ok()) ARead(details.get(), DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (details.ok() && ARead(details.get(), DBI_NEXT, key, 1, 0, &op, sizeof op) >= 0 &&
           std::memcmp(op.route_key, route_key, 22) == 0) {
        if (tickover.open) {
            putfield("tickover", "operation", std::string(op.operation, 3) + (op.kind ? op.kind : ' '));
            flushscr();
        }
        wswop_row w{};
        char op_key[16];
        std::snprintf(op_key, sizeof op_key, "%-10.10s%.3s%c", header.order_number, op.operation, op.kind ? op.kind : ' ');
        field_set(w.op_key, op_key);
        copy_text(w.op_type, op.op_type);
        copy_text(w.mc_type, op.mc_type);
        copy_text(w.mc_code, op.mc_code);
        copy_text(w.setup_type, op.setup_type);
        copy_text(w.setup_code, op.setup_code);
        copy_text(w.run_type, op.run_type);
        copy_text(w.run_code, op.run_code);
        copy_text(w.subcontract, op.subcontract);
        copy_text(w.description, op.description);
        w.setup_minutes = op.setup_minutes;
        w.run_minutes = op.run_minutes;
        w.delay_minutes = op.delay_minutes;
        w.run_quantity = op.run_quantity;
        w.loss_percent = op.loss_percent;
        w.delay_percent = op.delay_percent;
        w.overhead_percent = op.overhead_percent;
        // Counts each operation, whatever its kind. The number is part of the keys of the lines
        // copied below, so it must differ for each operation of the order.
        w.sequence = sequence++;
        // The zeroed row would hold 0 in these day fields, so all four are set to -1 explicitly.
        w.start_day = w.end_day = w.day_3 = w.day_4 = -1;
        field_set(w.mc_description, resource_description(op.mc_type[0], op.mc_code, false));
        field_set(w.setup_description, resource_description(op.setup_type[0], op.setup_code, true));
        field_set(w.run_description, resource_description(op.run_type[0], op.run_code, true));
        // The specific codes are filled only for a machine or an operator. For a work centre or a
        // skill they stay blank, and only the general code is kept.
        if (w.mc_type[0] == 'M') copy_text(w.machine_code, op.mc_code);
        if (w.setup_type[0] == 'O') copy_text(w.setup_operator, op.setup_code);
        if (w.run_type[0] == 'O') copy_text(w.run_operator, op.run_code);
        if (op.kind == ' ' || op.kind == '\0') {
            // Each operation gets what is left after the losses before it. With 100 required and
            // 10 percent lost each time, the quantities are 100, 90 and 81 while the carried loss
            // grows to 10 and 19. The loss is rounded to the order's decimals at each step.
            w.quantity = header.quantity_required - carried_loss;
            carried_loss = pellround(carried_loss + w.quantity * op.loss_percent / 100, dp);
            last_quantity = w.quantity;
        } else {
            // An operation of another kind takes the quantity of the plain operation before it, or
            // the full order quantity if there is none, and its own loss is not carried on.
            w.quantity = last_quantity;
        }
        const int lines = copy_lines(op, header.order_number, w.sequence, subcontracting);
        if (lines < 0) return lines;
        if (subcontracting && op.subcontract[0] == 'Y') {
            const int outside = subcontract_operation(op, w, header);
            if (outside < 0) return outside;
        }
        // The operation's project analysis, from the route's and settled
        // for the order's project; empty without a project.
        wswop_x wx{};
        if (using_ws_prpost() && !trim(project ? project : "").empty()) {
            wsroutd_row again{};
            wsroutd_x rx{};
            char rk[32];
            std::snprintf(rk, sizeof rk, "%.26s", op.route_key);
            // The operation is read again because its project fields come only with this extended
            // read, from the file that matches the route in use. If it fails, the codes below are
            // settled from empty fields.
            if (FileReadx(alternative ? FILE_WSALTRD : FILE_WSROUTD, 3, -1, 'D', 1, rk, 0, &again, &rx, 0, 0,
                          sizeof rx) >= 0)
                ws_op_project_copy(reinterpret_cast<const char(*)[WS_CODE_SIZE]>(rx.op_expense_0), rx.mc_resource,
                                   rx.setup_resource, rx.run_resource,
                                   reinterpret_cast<char(*)[WS_CODE_SIZE]>(wx.op_expense_0), wx.mc_resource,
                                   wx.setup_resource, wx.run_resource);
            // These strings must outlive the next call, which is given pointers into them.
            const std::string mt(w.mc_type, 1), mc(rtrim(field_text(w.mc_code))), st(w.setup_type, 1),
                sc(rtrim(field_text(w.setup_code))), rt(w.run_type, 1), rc(rtrim(field_text(w.run_code)));
            ws_op_project_codes(mt.c_str(), mc.c_str(), mt.c_str(), mc.c_str(), st.c_str(), sc.c_str(), st.c_str(),
                                sc.c_str(), rt.c_str(), rc.c_str(), rt.c_str(), rc.c_str(),
                                reinterpret_cast<char(*)[WS_CODE_SIZE]>(wx.op_expense_0), wx.mc_resource,
                                wx.setup_resource, wx.run_resource);
        }
        // The extension is written in either case; without a project its fields are still empty.
        const int written = FileWritex(FILE_WSWOP, 0, operations.get(), &w, &wx, 0, 0, sizeof wx);
        if (written < 0) return written;
        ++count;
        // Keeps the number of the latest operation written, so after the loop it is the last one
        // of the route; a route without operations leaves it empty.
        std::snprintf(last_op, sizeof last_op, "%.3s ", op.operation);
    }
    header.operation_count = count;
    field_set(header.text_410, "    ");
    field_set(header.text_416, last_op);
    return result;
}
