// The ship-note run over the order headers: which headers are candidates,
// the transport-planning tests, the walk in order-number or load order and
// the calls of the print engine with the settings and spools of the run.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/orders/order_records/order_records.h"
#include "common/stock/labels/labels.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/services/dir_table.h"
#include "records/services/using.h"
#include "sales/despatch_print/despatch_print.h"
#include "sales/picking/order_ranges.h"
#include "sales/ship_note_run/ship_note_run.h"
#include "tables/sales_document_print.h"
#include "tables/sales_legal_paper.h"
#include "tables/sales_orders.h"

namespace {

constexpr int OPDTTP_FILE = 1033;  // planning extension of the order lines
constexpr int OPHDTP_FILE = 1034;  // planning extension of the order headers

// Slots of the header and line tables: the walk reads headers in slot 3,
// the transport tests in slot 1, the engine works in slot 2.
constexpr int WALK_SLOT = 3;
constexpr int TEST_SLOT = 1;
constexpr int ENGINE_SLOT = 2;

bool blank(const char* text) { return !text || trim(text).empty(); }

// The first width characters of a fixed field, trailing blanks cut.
std::string_view text_of(const char* field, size_t width) { return rtrim(field_text(field, width)); }

// A value outside the bounds: below the lower bound, or above a non-blank
// upper bound.
bool outside(std::string_view value, const char* from, const char* to) {
    if (_scomp(value, from ? from : "") < 0) return true;
    return !blank(to) && _scomp(value, to) > 0;
}

bool sorting_by_load(const opshippr_ranges& ranges) {
    return using_da0746_da0820() && std::tolower(static_cast<unsigned char>(ranges.sort_by_load[0])) == 'y';
}

// Reads the header of key (mode 'D' equal, 'N' next) without lock in slot,
// with the planning extension marked when transport planning is installed.
// True when read; key holds the key found.
bool read_header(int slot, char mode, char* key, ophead_row* header, ophead_x* header_x) {
    *header = ophead_row{};
    *header_x = ophead_x{};
    if (using_da0746_da0820()) FXMarkColumns(OPHEAD_FILE, OPHDTP_FILE);
    FileReadx(OPHEAD_FILE, slot, -1, mode, 1, key, 0, header, header_x, 0, sizeof *header, sizeof *header_x);
    return errcode >= 0;
}

// The transport rows in the order of batch, load and drop (rows of one
// batch, load and drop in their key order), read once at the start of a
// walk; the position of the walk.
std::vector<optrnsd_row> load_rows;
size_t load_at = 0;

// The rows of optrnsd.m in load order; an empty list when the table cannot
// be read.
std::vector<optrnsd_row> rows_in_load_order() {
    std::vector<optrnsd_row> rows;
    dir_table table("OPFILESDD", "optrnsd.m", 0, 0);
    if (!table.ok()) return rows;
    char key[RECORD_KEY_MAX + 1] = {};
    optrnsd_row row{};
    for (int mode = DBI_FIRST; ARead(table.handle, mode, key, 1, 0, &row, sizeof row) >= 0; mode = DBI_NEXT)
        rows.push_back(row);
    std::stable_sort(rows.begin(), rows.end(), [](const optrnsd_row& a, const optrnsd_row& b) {
        // batch (8), load (8) and drop (3) lie one after the other
        return std::memcmp(a.batch_number, b.batch_number, 19) < 0;
    });
    return rows;
}

// The planning extension of each line of the order, in line order, until
// visit answers true: true then.
template <class Visit>
bool any_line(const ophead_row& header, Visit visit) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-10.10s", header.order_number);
    const std::string order(key, 10);
    opdet_row line{};
    opdet_x line_x{};
    // The order's key sorts before its first line: each read takes the next.
    for (;;) {
        FXMarkColumns(OPDET_FILE, OPDTTP_FILE);
        FileReadx(OPDET_FILE, TEST_SLOT, -1, 'N', 1, key, 0, &line, &line_x, 0, sizeof line, sizeof line_x);
        if (errcode < 0 || std::strncmp(line.line_key, order.c_str(), 10) != 0) return false;
        if (visit(line, line_x)) return true;
    }
}

// The tables the run hands to the engine.
struct engine_handles {
    int pick = -1;
    int queue = -1;
    int head = -1;
    int line = -1;
};

// The engine call for one candidate: the list argument set for status '6'
// (its picking list, the pick and queue handles, memo 0, run mode 2), the
// single-order set for '7' and '8' (memo -1, run mode 1). Under the load
// sort the transport row bounds the call (first print only). The notes
// printed; the next ship form moves only when one printed.

int print_note(const ophead_row& header, const optrnsd_row* transport, const char* transport_ranges,
               ship_print_settings* settings, const engine_handles& handles) {
    const bool listed = header.status[0] == '6';
    char from[20] = {};
    char sort = listed ? 'o' : '\0';
    if (transport) {
        std::snprintf(from, sizeof from, "%.15s", transport->trans_key);
        sort = 'l';
    } else {
        std::snprintf(from, sizeof from, "%.*s", static_cast<int>(text_of(header.order_number, 10).size()),
                      header.order_number);
    }
    char list[9] = {};
    if (listed) std::snprintf(list, sizeof list, "%.*s", 8, header.picking_status);
    int pick = handles.pick, queue = handles.queue;
    const double before = settings->next_ship_form;
    settings->documents_printed = 0;
    const int result = opdprint_note(list, listed ? &pick : nullptr, handles.head, handles.line,
                                     listed ? &queue : nullptr, 2, from, from, sort, listed ? "123" : "",
                                     listed ? 0 : -1, listed ? OPDPRINT_LIST : OPDPRINT_ONE_ORDER,
                                     OPDPRINT_SHIP_NOTE, settings, transport ? transport_ranges : nullptr);
    settings->next_ship_form = opshippr_next_form(before, settings->next_ship_form, settings->documents_printed);
    return result < 0 ? -1 : settings->documents_printed;
}

// With legal papers in use, the second print of the order's note with the
// details of its second document: when its legal-paper header names a
// second document (the field at 355 not blank) they are swapped in, the
// note prints again and the header is put back. The notes printed.
int second_print(const ophead_row& header, ship_print_settings* settings, const engine_handles& handles) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-10.10s", header.order_number);
    opheadl_row lp{};
    if (!lp_record_read(LP_READ_EQUAL, 0, key, 0, &lp, LP_ORDER_HEAD)) return 0;
    static_assert(offsetof(opheadl_row, transit_code2) == 355);
    if (blank(lp.transit_code2)) return 0;
    opheadl_row saved{};
    if (!lp_order_save(key, &saved)) return 0;
    const int printed = print_note(header, nullptr, nullptr, settings, handles);
    if (printed >= 0 && !lp_order_restore(key, &saved))
        fpopmsg("lp_restore_failed", text_of(header.order_number, 10), errcode);
    return printed;
}

// An order the walk chose, with its transport row under the load sort.
struct chosen_order {
    ophead_row header{};
    optrnsd_row transport{};
};

// Reads the order's header with lock through handle, kept there until the
// handle closes; a header another user holds is tried again at the
// clerk's pace ("header_locked"), or, without a clerk, given up after
// about a minute with its run-log line. The status of the read: LOCKED
// when given up (the order is left for a later run).
int hold_header(int handle, const ophead_row& header) {
    const std::string order(text_of(header.order_number, 10));
    char key[RECORD_KEY_MAX + 1] = {};
    row_lock_policy policy;
    policy.popup = "header_locked";
    policy.popup_text = order.c_str();
    policy.clerk_waits = true;
    policy.give_up = [&order] { runlog_write(fmsg("header_locked", order)); };
    ophead_row row{};
    return wait_for_row_lock(
        [&] {
            std::snprintf(key, sizeof key, "%-10.10s", header.order_number);
            return ARead(handle, DBI_EQUAL, key, 1, 1, &row, sizeof row);
        },
        policy);
}

// Opens a spool of type 21 for labels when wanted, into the settings.
void open_label_spool(ship_print_settings* settings, int kind, bool wanted, const char* title) {
    ship_print_spool& spool = settings->spools[kind];
    spool = ship_print_spool{};
    if (!wanted) return;
    std::snprintf(spool.name, sizeof spool.name, "%s", title);
    const int number = spoolopn(21, spool.name);
    spool.number = number > 0 ? number : 0;
}

bool yes(const char* answer) { return std::tolower(static_cast<unsigned char>(answer[0])) == 'y'; }

}  // namespace

bool opshippr_carrier_delivery_ok(const char* carrier, const char* delivery_method, const opshippr_ranges& ranges) {
    if (outside(text_of(carrier ? carrier : "", 3), ranges.carrier_from, ranges.carrier_to)) return false;
    return !outside(text_of(delivery_method ? delivery_method : "", 3), ranges.delivery_from, ranges.delivery_to);
}

bool opshippr_load_order_ok(const optrnsd_row* row, const opshippr_ranges& ranges) {
    if (!row) return false;
    const std::string_view order = text_of(row->trans_key, 10);
    if (!blank(ranges.order_from) && _scomp(order, ranges.order_from) < 0) return false;
    if (!blank(ranges.order_to) && _scomp(order, ranges.order_to) > 0) return false;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-10.10s", row->trans_key);
    ophead_row header{};
    ophead_x header_x{};
    if (!read_header(TEST_SLOT, 'D', key, &header, &header_x)) return false;
    return opshippr_carrier_delivery_ok(header.carrier, header.delivery_method, ranges);
}

bool opshippr_next_load_order(optrnsd_row* row, const opshippr_ranges& ranges, const tplan_ranges& tplan,
                              bool first) {
    if (first) {
        load_rows = rows_in_load_order();
        char start[17] = {};
        std::snprintf(start, sizeof start, "%-8.8s%-8.8s", tplan.batch_from, tplan.load_from);
        load_at = 0;
        while (load_at < load_rows.size() && std::memcmp(load_rows[load_at].batch_number, start, 16) < 0) ++load_at;
    }
    for (; load_at < load_rows.size(); ++load_at) {
        if (!opshippr_load_order_ok(&load_rows[load_at], ranges)) continue;
        *row = load_rows[load_at++];
        return true;
    }
    return false;
}

bool opshippr_order_in_ranges(const ophead_row& header, const ophead_x& header_x, const opshippr_ranges& ranges,
                              const tplan_ranges& tplan) {
    if (!using_da0746_da0820()) return true;
    if (!opshippr_carrier_delivery_ok(header.carrier, header.delivery_method, ranges)) return false;
    if (blank(tplan.batch_from) && blank(tplan.batch_to) && blank(tplan.load_from) && blank(tplan.load_to))
        return true;
    const char level = header_x.planning_level[0];
    if (level != '0' && level != '1') return false;
    int reason = 0;
    if (!order_in_ranges(tplan, header, header_x, nullptr, nullptr, &reason, 0)) return false;
    if (level == '0') return true;
    return any_line(header, [&](const opdet_row& line, const opdet_x& line_x) {
        return order_in_ranges(tplan, header, header_x, &line, &line_x, &reason, 1) != 0;
    });
}

bool opshippr_candidate(const ophead_row& header, const opshippr_ranges& ranges, const char* department,
                        char option) {
    const char wanted = option == 'R' ? 'P' : 'Y';
    if (header.ship_note_flag[0] != wanted) return false;
    if (!blank(ranges.site) && text_of(header.ship_site, sizeof header.ship_site) != rtrim(ranges.site)) return false;
    if (text_of(header.shipping_department, sizeof header.shipping_department) != rtrim(department ? department : ""))
        return false;
    const char status = header.status[0];
    if (status != '6' && status != '7' && status != '8') return false;
    return header.hold[0] != 'H';
}

bool opshippr_alpha_status_ok(const ophead_row& header, const opshippr_ranges& ranges) {
    if (!ranges.alpha_status) return true;
    const std::string_view alpha = text_of(header.cust_alpha, 8);
    if (!alpha.empty()) {
        if (!blank(ranges.alpha_from) && _scomp(alpha, ranges.alpha_from) < 0) return false;
        if (!blank(ranges.alpha_to) && _scomp(alpha, ranges.alpha_to) > 0) return false;
    }
    const char from = ranges.status_from[0] == ' ' ? '\0' : ranges.status_from[0];
    const char to = ranges.status_to[0] == ' ' ? '\0' : ranges.status_to[0];
    const bool both_blank = !from && !to;
    switch (header.status[0]) {
    case '6':
    case '7':
        return both_blank || from == header.status[0] || to == header.status[0];
    case '8':
        return both_blank;
    default:
        return false;
    }
}

double opshippr_next_form(double before, double engine_next, int printed) {
    if (before == -1) return -1;
    return printed > 0 ? engine_next : before;
}

int opshippr_print_run(const opshippr_ranges& ranges, ship_print_settings* settings, char option,
                       const tplan_ranges& tplan) {
    dir_table picks("OPFILESDD", "oppick.m", 0, 0);
    dir_table queue("STFILESDD", "stque.m", 0, 0);
    engine_handles handles;
    handles.pick = picks.handle;
    handles.queue = queue.handle;
    handles.head = FileOpen(OPHEAD_FILE, ENGINE_SLOT);
    handles.line = FileOpen(OPDET_FILE, ENGINE_SLOT);
    if (handles.head < 0 || handles.line < 0) {
        fpopmsg("file_open_failed", FileName(handles.head < 0 ? OPHEAD_FILE : OPDET_FILE));
        return 0;
    }
    // A run prints on its own spools; without the main one nothing is
    // printed, so nothing is numbered or marked. Its numbers, marks and
    // history rows commit together once its spools are closed: a run that
    // dies before leaves every order to be printed and numbered again, and
    // no number is used up by a note that never reached a closed job.
    ship_print_spool& main = settings->spools[SHIP_SPOOL_MAIN];
    main = ship_print_spool{};
    std::snprintf(main.name, sizeof main.name, "%s", getprog().c_str());
    main.number = spoolopn(10, main.name);
    if (main.number <= 0) {
        main.number = 0;
        fpopmsg("ship_spool_failed");
        return 0;
    }
    fkeys(fmsg("print_in_progress"));
    spool_tickover("printing_shipnote");
    open_label_spool(settings, SHIP_SPOOL_ADDRESS, settings->address_labels != 0, "address labels");
    open_label_spool(settings, SHIP_SPOOL_CONSIGNMENT, yes(settings->consignment_labels), "consignment labels");
    open_label_spool(settings, SHIP_SPOOL_PRODUCT, yes(settings->product_labels), "product labels");
    settings->documents_printed = 0;
    // A note printed again is the customer's copy: the engine marks it.
    settings->reprint = option == 'R' ? 1 : 0;

    const bool by_load = sorting_by_load(ranges);
    char transport_ranges[33] = {};
    if (by_load)
        std::snprintf(transport_ranges, sizeof transport_ranges, "%-8.8s%-8.8s%-8.8s%-8.8s", tplan.batch_from,
                      tplan.batch_to, tplan.load_from, tplan.load_to);
    const bool legal = using_legal_paper_doc() != 0;
    char key[RECORD_KEY_MAX + 1] = {};
    ophead_row header{};
    ophead_x header_x{};
    optrnsd_row transport{};
    // The next header of the walk: by load the header of the next
    // transport row's order, else the next header in key order.
    auto next_header = [&](bool first) {
        if (by_load) {
            if (!opshippr_next_load_order(&transport, ranges, tplan, first)) return false;
            std::snprintf(key, sizeof key, "%-10.10s", transport.trans_key);
            return read_header(WALK_SLOT, 'D', key, &header, &header_x);
        }
        if (!first) return read_header(WALK_SLOT, 'N', key, &header, &header_x);
        std::snprintf(key, sizeof key, "%-10.10s", ranges.order_from);
        if (read_header(WALK_SLOT, 'D', key, &header, &header_x)) return true;
        std::snprintf(key, sizeof key, "%-10.10s", ranges.order_from);
        return read_header(WALK_SLOT, 'N', key, &header, &header_x);
    };
    // Under the load sort an order planned line by line has a transport row
    // for each line: its note prints once, where its first row comes.
    std::set<std::string> seen;
    std::vector<chosen_order> chosen;
    for (bool more = next_header(true);
         more && (blank(ranges.order_to) || _scomp(text_of(header.order_number, 10), ranges.order_to) <= 0);
         more = next_header(false)) {
        const std::string order(text_of(header.order_number, 10));
        if (by_load && !seen.insert(order).second) continue;
        if (!opshippr_candidate(header, ranges, settings->ship_department, option)) continue;
        if (!opshippr_order_in_ranges(header, header_x, ranges, tplan)) continue;
        if (!opshippr_alpha_status_ok(header, ranges)) continue;
        chosen.push_back({header, transport});
    }
    // Every header is held before the first write: the clerk answers for a
    // header another user holds while nothing is written, and the engine
    // finds each one held already.
    dir_table held("OPFILESDD", "ophead.m", 1, 1);
    if (held.ok()) {
        std::vector<chosen_order> kept;
        for (const chosen_order& c : chosen)
            if (hold_header(held.handle, c.header) != LOCKED) kept.push_back(c);
        chosen.swap(kept);
    }
    int printed = 0;
    bool failed = false;
    dbi_transaction transaction;
    for (const chosen_order& c : chosen) {
        // A failed write has aborted the run's transaction (after its
        // pop-up): nothing of the run stands, and the walk ends.
        int notes = print_note(c.header, by_load ? &c.transport : nullptr, transport_ranges, settings, handles);
        if (notes >= 0 && !ranges.alpha_status && legal) {
            const int second = second_print(c.header, settings, handles);
            notes = second < 0 ? -1 : notes + second;
        }
        if (notes < 0) {
            failed = true;
            break;
        }
        printed += notes;
    }

    fkeys("");
    for (int kind = SHIP_SPOOL_PRODUCT; kind >= SHIP_SPOOL_MAIN; --kind) {
        if (settings->spools[kind].number > 0) spoolcl(settings->spools[kind].number);
        settings->spools[kind].number = 0;
    }
    spool_tickover_close();
    if (failed) {
        transaction.abort();
        return 0;
    }
    if (transaction.commit() < 0) {
        fpopmsg("ship_commit_failed", errcode);
        return 0;
    }
    return printed;
}
