// The program of despatch by pick list: the prompt (a picking list, or an
// ASCII despatch file where the form offers it), the run over the list's
// orders with their checks and pick choices, the despatch of every order
// picked through despatch confirmation (mode "P") and the run summary.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "common/orders/forward_orders/forward_orders.h"
#include "common/orders/order_records/order_records.h"
#include "common/screens/startup/programs.h"
#include "common/stock/demand_log/demand_log.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "platform/print/spool.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/using.h"
#include "sales/despatch/ascii_despatch.h"
#include "sales/despatch/despatch.h"
#include "sales/despatch_by_pick/despatch_by_pick.h"
#include "tables/order_picking.h"
#include "tables/sales_ledger.h"

namespace {

// Collects a picking list or a despatch file name from the clerk, picks the orders it names, then
// confirms the picked ones in a second pass. desppk_run_program drives it: desppk_prompt fills a
// desppk_prompt_result, and either desppk_list_run or desppk_file_run records each outcome in the
// shared desppk_run_state. An outcome of 'D' there is what sends an order on to opdent_run. The
// partial pick's browse callbacks share their state through the browsing pointer, and a file run
// keeps its reader, lists and log in file_state. Settings must be loaded and the allow-less switch
// set before either run starts.
constexpr const char* VERSION = "1.19";
constexpr int PICK_FILE = 805;
constexpr size_t FILE_NAME_WIDTH = 10;

// The array reference lets the compiler supply the field's width, so a record field that fills all
// its bytes without a terminator is still read within bounds. Trailing blanks are dropped, so a
// blank field gives an empty string.
template <size_t N>
std::string text_of(const char (&field)[N]) {
    return std::string(rtrim(field_text(field, N)));
}
bool yes(const char* answer) { return answer[0] == 'Y' || answer[0] == 'y'; }

// What the prompt settled.
struct desppk_prompt_result {
    // Ten characters and a terminator, to match the "S10" input field. The lookups use the first
    // six, padded with blanks: "12" is sought as "12" and four blanks.
    char pick_list[11] = "";
    char file_name[11] = "";
    bool file_mode = false;
    bool batch_info = false;
    bool report_only = false;
    bool desp_less = false;
    int key = 0;  // F8: every order fully picked; F9: ask about each
};

// The run: counts, results and the silenced order checks.
struct desppk_run_state {
    desppk_counts counts;
    // By order number: 'D' for an order picked and due for confirmation, 'S' for one that is not
    // to be despatched.
    desppk_results results;
    std::set<std::string> silenced;  // message keys answered with F8
};

// ---------------------------------------------------------------- prompt

// F2 on the pick list: one row per list number; F9 fills the field.
void list_browse(char (&pick_list)[11]) {
    const int h = FileOpen(PICK_FILE, 2);
    if (h < 0) return;
    oppick_row row{};
    char key[RECORD_KEY_MAX + 1] = {};
    BrFormat(1, fmsg("pick_list_title"), BR_TEXT, 6, 0, row.list_number, sizeof row.list_number);
    BrNodupl(6);
    if (browse(1, h, key, 6, 1, &row, sizeof row) == 9)
        std::snprintf(pick_list, sizeof pick_list, "%.6s", row.list_number);
}

// True when the list has a row.
bool list_has_rows(const char* pick_list) {
    const int h = FileOpen(PICK_FILE, 2);
    if (h < 0) return false;
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%-6.6s", pick_list);
    oppick_row row{};
    int s = ARead(h, DBI_EQUAL, key, 1, 0, &row, sizeof row);
    if (s < 0) s = ARead(h, DBI_NEXT, nullptr, 1, 0, &row, sizeof row);
    return s >= 0 && std::memcmp(row.list_number, key, 6) == 0;
}

// The prompt on form "main": 1 to go on, 0 to leave.
int desppk_prompt(desppk_prompt_result& p) {
    openform("main");
    useform("main");
    // The form itself decides whether file runs are on offer: without the edi_file_name field the
    // clerk sees the pick list alone, and the three flags keep their "N".
    const bool file_offered = fieldenq("main", "edi_file_name") == 1;
    char batch[2] = "N", report[2] = "N", less[2] = "N";
    if (file_offered)
        putfield("main", "edi_file_prompt", fmsg("edi_file_prompt"), "batch_info_prompt", fmsg("batch_info_prompt"),
                 "report_only_prompt", fmsg("report_only_prompt"), "desp_less_prompt", fmsg("desp_less_prompt"));
    int start = 1;
    for (;;) {
        useform("main");
        fkeys(fmsg("list_1289"));
        allowkey({1, 2, 8, 9});
        usefield(1, "pick_list", 0, field_ref(p.pick_list, sizeof p.pick_list), "S10");
        if (file_offered) {
            usefield(2, "edi_file_name", 0, field_ref(p.file_name, sizeof p.file_name), "S10");
            usefield(3, "batch_info_yn", 0, field_ref(batch, sizeof batch), "Y1");
            usefield(4, "report_only_yn", 0, field_ref(report, sizeof report), "Y1");
            usefield(5, "desp_less_flag", 0, field_ref(less, sizeof less), "Y1");
        }
        const int k = newget(start, 0);
        allowkey({0});
        start = 1;
        if (k == 2) {
            list_browse(p.pick_list);
            continue;
        }
        // F2 has been dealt with above, so any other key than F8 or F9 leaves the program with
        // nothing picked.
        if (k != 8 && k != 9) return 0;
        const std::string list(trim(p.pick_list));
        const std::string file(trim(p.file_name));
        // A file name takes precedence: when both fields are filled, the pick list is not looked
        // at.
        if (file_offered && !file.empty()) {
            p.file_mode = true;
        } else if (file_offered) {
            if (list.empty()) {
                fpopmsg("pk_file_list_blank");
                start = 2;
                continue;
            }
            // On a form that offers files, a blank file name has to be confirmed with F9 before
            // the list is used. Any other answer puts the cursor back on the file name, field 2.
            allowkey({1, 9});
            const int answer = poplist({fmsg("blank_pick_ok"), fmsg("list_19blank")});
            allowkey({0});
            if (answer != 9) {
                start = 2;
                continue;
            }
            if (!list_has_rows(list.c_str())) {
                fpopmsg("no_orders_on_list", list);
                continue;
            }
            p.file_mode = false;
        } else {
            if (list.empty()) {
                fpopmsg("pick_list_blank");
                continue;
            }
            if (!list_has_rows(list.c_str())) {
                fpopmsg("no_orders_on_list", list);
                continue;
            }
        }
        p.batch_info = yes(batch);
        p.report_only = yes(report);
        p.desp_less = yes(less);
        p.key = k;
        return 1;
    }
}

// ---------------------------------------------------------------- the list run

// The first refusal of each kind is a list pop-up that F8 silences for the
// rest of the run; an order refused is counted as skipped.
bool order_skipped(desppk_run_state& run, const std::string& order) {
    ophead_row h{};
    ophead_x x{};
    if (!ophead_read(FileOpen(OPHEAD_FILE, 2), order.c_str(), 0, h, x)) {
        fpopmsg("order_missing", order);
        return true;
    }
    const char status = h.status[0];
    const char* key = nullptr;
    const char* legend = nullptr;
    // One reason is reported per order, the status ahead of the two holds. An order at status 3
    // that is also held is refused for its status.
    if (status != '4' && status != '5' && status != '6') key = "invalid_status", legend = "list_18invalid";
    else if (h.hold[0] == 'H') key = "order_no_held", legend = "list_18held";
    else if (h.ship_note_flag[0] == 'H') key = "ord_shipnote_held", legend = "list_18shipheld";
    if (!key) return false;
    // Silencing works by message key and affects the pop-up, not the refusal. After F8 on a held
    // order, later held orders are skipped without a word, while the first held shipping note
    // still pops up. A missing order, handled above, is reported each time.
    if (!run.silenced.count(key)) {
        allowkey({1, 8});
        const int answer = poplist({fmsg(key, order), fmsg(legend)});
        allowkey({0});
        if (answer == 8) run.silenced.insert(key);
    }
    return true;
}

// What the clerk says was done with the order: 'F' fully picked, 'P'
// partly, 'N' not picked.
char pick_options(const std::string& order) {
    openform("pick_options");
    char fully[2] = "", part[2] = "", not_picked[2] = "";
    for (;;) {
        useform("pick_options");
        putfield("pick_options", "order_number", order);
        fkeys(fmsg("list_19"));
        allowkey({1, 9});
        usefield(1, "fully_picked", 0, field_ref(fully, sizeof fully), "Y1");
        usefield(2, "partially_picked", 0, field_ref(part, sizeof part), "Y1");
        usefield(3, "not_picked", 0, field_ref(not_picked, sizeof not_picked), "Y1");
        const int k = newget(1, 0);
        allowkey({0});
        // Leaving the form with F1 counts as not picked, so the run goes on with the next order.
        if (k == 1) {
            closform("pick_options");
            return 'N';
        }
        if (k != 9) continue;
        // Exactly one of the three fields must be Y. Two give a count of 2 and none gives 0; both
        // bring the form back with the entries kept.
        const int answers = (yes(fully) ? 1 : 0) + (yes(part) ? 1 : 0) + (yes(not_picked) ? 1 : 0);
        if (answers > 1) {
            fpopmsg("only_choose_one");
            continue;
        }
        if (answers == 0) {
            fpopmsg("must_choose_action");
            continue;
        }
        closform("pick_options");
        return yes(fully) ? 'F' : yes(part) ? 'P' : 'N';
    }
}

// ---- the partial pick's browse of the order's lines

struct line_browse {
    // The order's lines are read once before the browse opens; paging and marking work on this
    // copy.
    std::vector<opdet_row> rows;
    // Index of the row last read. -1 stands before the first row and rows.size() after the last,
    // so a step back from either end lands on a real row.
    int position = -1;
    // Keyed by line number. Being present is the mark, whatever the bool says, so unmarking must
    // erase the entry: the size is compared with the number of lines that can be marked.
    std::map<int, bool> marks;
    opdet_row current{};
};
// The function-key callbacks take no arguments, so they reach the open browse through this
// pointer. It is null while no partial pick is on screen.
line_browse* browsing = nullptr;

bool is_component(const opdet_row& line) { return !trim(field_text(line.bundle_link)).empty(); }

// Serves the browse from memory in place of a file. Modes: 1 finds the 14-byte line key, 2 next, 3
// previous, 4 first, 5 last. It gives 0 with the row and its key filled in, MISSING for a key not
// found, or ENDFILE past either end. The search relies on the rows being in ascending key order.
int browse_read(int mode, char* key, int key_length, void* row, int row_length, void* data) {
    line_browse& b = *static_cast<line_browse*>(data);
    const int n = static_cast<int>(b.rows.size());
    switch (mode) {
        case 1: {
            int at = 0;
            while (at < n && std::memcmp(b.rows[at].line_key, key, 14) < 0) ++at;
            if (at < n && std::memcmp(b.rows[at].line_key, key, 14) == 0) {
                b.position = at;
                break;
            }
            b.position = at - 1;
            return MISSING;
        }
        case 2: ++b.position; break;
        case 3: --b.position; break;
        case 4: b.position = 0; break;
        case 5: b.position = n - 1; break;
        default: return MISSING;
    }
    // Position is held one step outside the rows however often the clerk pages past the end. With
    // no rows at all, each mode ends in MISSING or ENDFILE before rows is indexed.
    if (b.position < 0) {
        b.position = -1;
        return ENDFILE;
    }
    if (b.position >= n) {
        b.position = n;
        return ENDFILE;
    }
    std::memcpy(row, &b.rows[b.position], std::min<size_t>(row_length, sizeof(opdet_row)));
    if (key && key_length > 0) {
        // Clearing first and copying at most key_length - 1 bytes keeps the key terminated: a
        // length of 15 takes the full 14-byte line key and a zero.
        std::memset(key, 0, key_length);
        std::memcpy(key, b.rows[b.position].line_key, std::min(key_length - 1, 14));
    }
    return 0;
}

int column_line_number(char* out, size_t size, const char* row) {
    std::snprintf(out, size, "%4d", opdet_line_number(*reinterpret_cast<const opdet_row*>(row)));
    return 0;
}
int column_pick_qty(char* out, size_t size, const char* row) {
    std::snprintf(out, size, "%-20.5f", desppk_picked_qty(*reinterpret_cast<const opdet_row*>(row)));
    return 0;
}
// Component lines are tested first because they cannot be marked themselves; they show as part of
// their bundle whatever the marks hold.
int column_pick_status(char* out, size_t size, const char* row) {
    const opdet_row& line = *reinterpret_cast<const opdet_row*>(row);
    const char* key = is_component(line) ? "bundle_line"
                      : browsing && browsing->marks.count(opdet_line_number(line)) ? "picked"
                                                                                   : "not_picked";
    std::snprintf(out, size, "%s", fmsg(key).c_str());
    return 0;
}
// Bound to F8. It acts on the row in current, the buffer handed to the browse, and a second press
// takes the mark off again.
int toggle_mark() {
    if (!browsing) return 0;
    const opdet_row& line = browsing->current;
    if (is_component(line)) {
        fpopmsg("bundle_header_only");
    } else {
        const int n = opdet_line_number(line);
        if (browsing->marks.count(n)) browsing->marks.erase(n);
        else browsing->marks[n] = true;
    }
    BrEnsue(-1);
    return 0;
}
int ring() {
    bell();
    BrEnsue(0);
    return 0;
}

// The partial pick: the clerk marks the lines picked; F9 picks the marked
// lines and takes the others back. -1 picked; 0 nothing marked, browse
// left, or the pick failed.
int desppk_partial_pick(const std::string& order, bool& failed) {
    failed = false;
    line_browse b;
    opdet_row row{};
    opdet_x x{};
    for (int after = 0; opdet_next(FileOpen(OPDET_FILE, 2), order.c_str(), after, row, x);) {
        after = opdet_line_number(row);
        const char t = row.line_type[0];
        // Lines of other types are left out of the browse, so the clerk can neither see nor mark
        // them.
        if (t == 'P' || t == 'B' || t == 'b') b.rows.push_back(row);
    }
    // Must be set before the browse opens, since the status column and F8 read the marks through
    // it. It is cleared straight afterwards because b is local to this call.
    browsing = &b;
    BrFormat(1, fmsg("line_number"), BR_TEXT, 4, 0, b.current.line_key, 15);
    brfmtfld(1, column_line_number);
    BrFormat(2, fmsg("warehouse"), BR_TEXT, 2, 0, b.current.warehouse, sizeof b.current.warehouse);
    BrFormat(3, fmsg("product"), BR_TEXT, 20, 0, b.current.product, sizeof b.current.product);
    BrFormat(4, fmsg("pick_qty"), BR_TEXT, 12, 0, b.current.line_key, 15);
    brfmtfld(4, column_pick_qty);
    BrFormat(5, fmsg("pick_status"), BR_TEXT, 12, 0, b.current.line_key, 15);
    brfmtfld(5, column_pick_status);
    brmsg(1, fmsg("browse_list_1"));
    brfunc(8, toggle_mark);
    brfunc(2, ring);
    char key[16] = {};
    const int k = browse_records(5, browse_read, &b, key, 15, &b.current, sizeof b.current);
    browsing = nullptr;
    if (k != 9 || b.marks.empty()) return 0;
    int listed = 0;
    for (const opdet_row& l : b.rows)
        if (!is_component(l)) ++listed;
    desppk_context ctx;
    // Components are not counted, as they cannot be marked. With five rows of which two are
    // components, three marks mean the whole order, and it is picked without a marks map, just as
    // a fully picked order is.
    const bool all = static_cast<int>(b.marks.size()) >= listed;
    const int picked = desppk_pick_order(order.c_str(), ctx, all ? nullptr : &b.marks, nullptr);
    // Lets the caller tell a pick that failed, result 0, from one where nothing was marked or the
    // browse was left. Both return 0 here, but the summary counts them apart.
    failed = picked == 0;
    return picked == -1 ? -1 : 0;
}

// The orders of the list in row order, each once.
std::vector<std::string> list_orders(const char* pick_list) {
    std::vector<std::string> out;
    std::set<std::string> seen;
    const int h = FileOpen(PICK_FILE, 2);
    if (h < 0) return out;
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%-6.6s", pick_list);
    oppick_row row{};
    int s = ARead(h, DBI_EQUAL, key, 1, 0, &row, sizeof row);
    if (s < 0) s = ARead(h, DBI_NEXT, nullptr, 1, 0, &row, sizeof row);
    // Starts as list_has_rows does and stops at the first row of another list. The order number is
    // the first ten bytes of line_ref, so an order with several lines on the list gives several
    // rows; seen keeps the first. Rows for A1, A1, B2 give A1, B2.
    for (; s >= 0 && std::memcmp(row.list_number, key, 6) == 0; s = ARead(h, DBI_NEXT, nullptr, 1, 0, &row, sizeof row)) {
        const std::string order(rtrim(std::string_view(row.line_ref, 10)));
        if (!order.empty() && seen.insert(order).second) out.push_back(order);
    }
    return out;
}

// The run over the list: 1 when at least one order was picked.
int desppk_list_run(const desppk_prompt_result& p, desppk_run_state& run) {
    const std::vector<std::string> orders = list_orders(p.pick_list);
    if (orders.empty()) return 0;
    int picked_any = 0;
    for (const std::string& order : orders) {
        if (run.results.count(order)) continue;
        ++run.counts.read;
        if (order_skipped(run, order)) {
            ++run.counts.skipped;
            run.results[order] = 'S';
            continue;
        }
        // F8 took every order as fully picked; the summary counts those as
        // it counts an order the clerk answered so.
        const char choice = p.key == 8 ? 'F' : pick_options(order);
        // These count the clerk's choice before the pick is tried. An order answered as fully
        // picked whose pick then fails adds one to read, to fully picked and to failed.
        if (choice == 'F') ++run.counts.fully_picked;
        else if (choice == 'P') ++run.counts.part_picked;
        if (choice == 'N') {
            ++run.counts.skipped;
            run.results[order] = 'S';
            continue;
        }
        bool failed = false;
        int picked = 0;
        if (choice == 'F') {
            desppk_context ctx;
            picked = desppk_pick_order(order.c_str(), ctx, nullptr, nullptr);
            failed = picked == 0;
            // A result of 1 is neither a pick nor a failure. Made 0 with failed left false, it
            // falls through to the skipped count, and the test below is true for -1 alone.
            if (picked == 1) picked = 0;
        } else {
            picked = desppk_partial_pick(order, failed);
        }
        if (picked) {
            run.results[order] = 'D';
            picked_any = 1;
        } else {
            if (failed) ++run.counts.failed;
            else ++run.counts.skipped;
            run.results[order] = 'S';
        }
    }
    return picked_any;
}

// ---------------------------------------------------------------- the file run

int desppk_file_run(const desppk_prompt_result& p, desppk_run_state& run);

void show_summary(const desppk_counts& c) {
    openform("run_summary");
    useform("run_summary");
    auto put = [](const char* field, int n) {
        char text[16];
        std::snprintf(text, sizeof text, "%10d", n);
        putfield("run_summary", field, text);
    };
    put("order_reads", c.read);
    put("order_fully_picked", c.fully_picked);
    put("order_part_picked", c.part_picked);
    put("order_skipped", c.skipped);
    put("order_despatched", c.despatched);
    put("order_failed", c.failed);
    fkeys(fmsg("f9_continue"));
    allowkey({0});
    getkey();
    closform("run_summary");
}

}  // namespace

int desppk_run_program() {
    setapp("op", "op_pick_by_list", 5);
    blkscn();
    header(fmsg("title"), VERSION);
    desppk_run_state run;
    if (!using_project("DA0627", 0)) aborterr(fmsg("proj_not_installed", "DA0627"));
    if (FileOpen(PICK_FILE, 2) < 0) aborterr(fmsg("pick_file_open", "oppick.m"));
    // Loaded ahead of the run because picking works with the stock settings and a file run changes
    // run_mode in them.
    st_settings_load(-1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr, nullptr, nullptr, nullptr);
    desppk_prompt_result p;
    if (!desppk_prompt(p)) finish(0);
    // Has to be set before either run picks its first order. It stays off where the form has no
    // file fields, as the prompt's flag is then "N".
    op_pick_allow_less(p.desp_less);
    const int picked = p.file_mode ? desppk_file_run(p, run) : desppk_list_run(p, run);
    // Confirmation starts after the whole list or file has been picked, so the clerk's questions
    // are not interrupted by it. Orders marked 'S' are passed over.
    if (picked) {
        for (const auto& [order, outcome] : run.results) {
            if (outcome != 'D') continue;
            opdent_run("P", order.c_str());
            // Sets this program's context again after each confirmation, so that the summary form
            // and its messages are found under op_pick_by_list whatever opdent_run selected.
            setapp("op", "op_pick_by_list", 5);
            ++run.counts.despatched;
        }
    }
    // A file run reports through its run log instead.
    if (!p.file_mode) show_summary(run.counts);
    finish(0);
}

int desppk_run(program_params) { return desppk_run_program(); }

// ---------------------------------------------------------------- the file run (defined here for its state)

namespace {

// Carries the open file, the current record and order number, the detail lists and the counters
// between the reader, the checks and the log. desppk_file_run clears it at the start.
ascii_despatch_state file_state;

// The file's reader and its run log speak with the messages of despatch
// confirmation's file runs.
struct reader_messages {
    // The context lasts as long as the object, so it has to be a named local in a block around the
    // reader or log call. Outside those blocks messages come from this program again.
    app_context_scope scope{"op", "despatch_confirm_A", 0};
};

// The checks of one order of the file, all of them logged: 1 the order
// may be picked.
int desppk_file_check_order(ascii_despatch_state& st, ophead_row& h) {
    ophead_x x{};
    const std::string order(rtrim(st.order_number));
    if (!ophead_read(FileOpen(OPHEAD_FILE, 1), order.c_str(), 0, h, x)) {
        opdent_log_message(st, ASCII_LOG_ORDER, nullptr, fmsg("order_missing", order));
        return 0;
    }
    // From here on a failed check does not end the function, so the log shows every reason at
    // once: an order that is held and has no picking list gets two messages. A missing order
    // returned above, as there is no header to check.
    int ok = 1;
    slcust_row c{};
    char key[16];
    std::snprintf(key, sizeof key, "%-8.8s", h.customer);
    if (ARead(FileOpen(18, 1), DBI_EQUAL, key, 1, 0, &c, sizeof c) < 0) {
        opdent_log_message(st, ASCII_LOG_INFO, nullptr, fmsg("customer_missing", text_of(h.customer)));
        ok = 0;
    } else {
        std::snprintf(st.customer_name, sizeof st.customer_name, "%s", text_of(c.name).c_str());
    }
    auto refuse = [&](const char* message) {
        opdent_log_message(st, ASCII_LOG_INFO, nullptr, fmsg(message, order));
        ok = 0;
    };
    if (h.hold[0] == 'H') refuse("order_held");
    if (h.ship_note_flag[0] == 'H') refuse("shipnote_held");
    // A check the list run does not make: an order in a file must already have a picking status.
    if (text_of(h.picking_status).empty()) refuse("no_picklist");
    const char s = h.status[0];
    if (s != '4' && s != '5' && s != '6') refuse("order_not_status_X");
    return ok;
}

// The picked quantities of the file's DETAIL records, by line number.
std::map<int, double> file_quantities(ascii_despatch_state& st) {
    std::map<int, double> out;
    ascii_detail_entry d{};
    for (int s = ll_read(&st.details, 'F', 0, nullptr, &d); s; s = ll_read(&st.details, 'N', 0, nullptr, &d)) {
        // The four bytes are copied into a string first, so that atoi stops at the field's end.
        const int n = std::atoi(std::string(d.line_no, 4).c_str());
        // The stock quantity is preferred, then the plain quantity, then the number in the text.
        // Stock 24 with quantity 2 gives 24; stock 0 with quantity 5 gives 5; both zero with the
        // text "7.5" gives 7.5.
        out[n] = d.stock_qty != 0 || d.qty == 0 ? d.stock_qty : d.qty;
        if (out[n] == 0) out[n] = std::atof(d.qty_text);
    }
    return out;
}

}  // namespace

namespace {

int desppk_file_run(const desppk_prompt_result& p, desppk_run_state& run) {
    const std::string name(trim(p.file_name));
    // The name is a plain file name of the despatch files' directory.
    if (!spool_plain_name(name, FILE_NAME_WIDTH)) {
        printlog(fmsg("ascii_file_error", name));
        fpopmsg("ascii_file_error", name);
        return 0;
    }
    char path[512];
    buildpath(path, "OPFILESDD", name.c_str());
    ascii_despatch_state& st = file_state;
    ascii_state_clear(st, path);
    st.file = std::fopen(path, "r");
    if (!st.file) {
        printlog(fmsg("ascii_file_error", name));
        fpopmsg("ascii_file_error", name);
        return 0;
    }
    {
        const reader_messages m;
        opdent_log_start(name.c_str());
    }
    // The lists are created once, emptied for each order and destroyed after the loop.
    ascii_lists_create(st);
    // The allocations of a file run log what they meet instead of asking.
    st_settings().run_mode = 2;
    int picked_any = 0;
    // Anything ahead of the first HEADER is passed over. An empty record_type marks the end of the
    // file, so a file without a HEADER never enters the loop.
    opdent_skip_to_record(st, "HEADER", nullptr);
    while (st.record_type[0] != '\0') {
        ++run.counts.read;
        ++st.counters.orders_processed;
        bool header_read = false;
        {
            const reader_messages m;
            header_read = opdent_read_header(st);
        }
        if (!header_read) {
            // When the reader already stands on the next HEADER, skipping would lose that order,
            // so it moves on from other record types only.
            if (std::strcmp(st.record_type, "HEADER") != 0 && st.record_type[0] != '\0')
                opdent_skip_to_record(st, "HEADER", nullptr);
            continue;
        }
        ophead_row h{};
        if (!desppk_file_check_order(st, h)) {
            opdent_log_message(st, ASCII_LOG_ORDER, nullptr, fmsg("order_rejected", std::string(rtrim(st.order_number))));
            opdent_skip_to_record(st, "HEADER", nullptr);
            continue;
        }
        // Without this the details of the previous order would be picked again under this one's
        // number.
        ascii_lists_clear(st);
        bool complete = false;
        {
            const reader_messages m;
            complete = opdent_read_details(st);
        }
        const std::string order(rtrim(st.order_number));
        if (!complete) {
            ++st.counters.orders_rejected;
            continue;
        }
        if (p.report_only) break;
        desppk_context ctx;
        // Gives the pick the run's state to log to, as there is no clerk to ask.
        ctx.log = &st;
        ctx.batch_info = p.batch_info;
        const std::map<int, double> q = file_quantities(st);
        // The file's quantities take the place of the clerk's marks. Unlike the list run, any
        // result other than -1 counts as failed here.
        const int picked = desppk_pick_order(order.c_str(), ctx, nullptr, &q) == -1;
        run.results[order] = picked ? 'D' : 'S';
        if (picked) picked_any = 1;
        else ++run.counts.failed;
    }
    ascii_lists_destroy(st);
    {
        const reader_messages m;
        opdent_log_end(st);
    }
    std::fclose(st.file);
    st.file = nullptr;
    // Read back after opdent_log_end, so that the closing part of the log is shown too. An empty
    // or unreadable log shows no pop-up.
    if (p.report_only) {
        char log_path[512];
        buildpath(log_path, "WORKDD", "opdent.tmp");
        std::ifstream in(log_path);
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        if (!lines.empty()) poplist(lines);
    }
    return picked_any;
}

}  // namespace
