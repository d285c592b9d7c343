// The picking list: start-up shared by the program and the library call,
// list numbering, the order header read of one order, the run log, and the
// library call that order entry makes after saving an order.
#include "sales/picking/picking_list.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/orders/order_records/order_records.h"
#include "common/orders/sales_orders/sales_orders.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "platform/base/dates.h"
#include "platform/base/env.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/screen.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/audit/column_audit.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/using.h"
#include "sales/order_entry/pick_option.h"
#include "sales/picking/picking_internal.h"
#include "sales/picking/picking_notices.h"

namespace {

// The highest number that "%06d" still prints in six digits, the width of a list number in the row
// key.
constexpr int LIST_LAST = 999999;
constexpr char HEADER_TABLE = static_cast<char>(44);  // ophead.m for the column audit

// The customer master of the run, opened at start and closed at the end.
slcust_master customers{};

// The despatch-group orders of the library call (later work registers it).
oppick_group_orders_fn group_orders = nullptr;

// The number of free list numbers the search may look at before it gives
// up; a test may make the cycle shorter.
int list_cycle = LIST_LAST;

// Upper case only. Both option paths of the library call use it to decide whether batches can be
// shown at all.
bool starts_lf(char c) { return c == 'L' || c == 'F'; }

// The first character of a key's value, upper-cased; blank for none.
char key_letter(const char* name) {
    const char* v = syskey_get(name, "00");
    // The cast keeps a character above 127 from reaching toupper as a negative number, which is
    // undefined.
    return v && *v ? static_cast<char>(std::toupper(static_cast<unsigned char>(*v))) : ' ';
}

// The mode letter that a message holds: its first character, or the
// letter the run tells the mode by when the catalogue lacks the key.
char mode_letter(const char* key, char fallback) {
    // A text of exactly one character counts as the letter. An empty or longer text, such as a
    // message standing in for the lacking key, gives the fallback.
    const std::string text = fmsg(key);
    return text.size() == 1 ? text[0] : fallback;
}

}  // namespace

void oppick_set_group_orders(oppick_group_orders_fn fn) {
    hook_note("oppick_set_group_orders", fn != nullptr);
    // Registering a null function takes the hook away again; the despatch-group variant then ends
    // with its message.
    group_orders = fn;
}

// 1 to 999998 shorten the search; 0, a negative number or anything from 999999 up gives the full
// cycle.
void oppick_set_list_cycle(int numbers) { list_cycle = numbers > 0 && numbers < LIST_LAST ? numbers : LIST_LAST; }

int oppick_pktest_value(const char* text) {
    if (!text || !*text) return 0;
    char five[6] = {};
    // Only the first five characters count, so "123456" is read as 12345.
    std::snprintf(five, sizeof five, "%.5s", text);
    if (std::isdigit(static_cast<unsigned char>(five[0]))) return std::atoi(five);
    if (std::isalpha(static_cast<unsigned char>(five[0]))) {
        const int letter = std::toupper(static_cast<unsigned char>(five[0])) - 'A';
        // "B250" gives 1 * 1000 + 10000 + 250 = 11250, the same number that the row sequence text
        // B250 stands for. Either case is taken, and a letter alone gives the start of its
        // thousand: "C" is 12000.
        return letter * 1000 + 10000 + std::atoi(five + 1);
    }
    return 0;
}

void oppick_seq_reset(oppick_run& r) { r.seq = r.pktest_set ? r.pktest : 0; }

int oppick_init(oppick_run& r) {
    oppick_settings& s = r.s;
    // The company first: the switches below are the company's own.
    getco("OE", 0, 1);
    s.da0349 = using_da0349() != 0;
    s.da0450 = using_da0450() != 0;
    s.da0772 = using_da0772() != 0;
    s.da0771 = using_da0771() != 0;
    s.da0282 = using_da0282() != 0;
    s.da0277 = using_da0277() != 0;
    s.tplan = using_da0746_da0820() != 0;
    s.da0820 = using_da0820() != 0;
    s.da0432 = using_da0432() != 0;
    s.da0609 = using_project("DA0609", 0) != 0;
    s.da0744 = using_da0744() != 0;
    s.da0764 = using_da0764() != 0;
    s.da0651 = using_da0651() != 0;
    s.legal_paper = using_legal_paper_doc() != 0;
    // From here the program name is this one; the library call puts its caller's name back on both
    // of its ways out.
    setapp("op", "op_pick_list", 10);

    syskey_copy("OPLASTPNO", s.last_list);
    s.stock_installed = key_letter("ST_INSTAL") == 'Y';
    // Compared in full and in upper case, unlike the one-letter keys; only trailing blanks are
    // dropped.
    const std::string multi(rtrim(syskey_get("OPMULTUNIT", "00")));
    s.multi_unit = s.stock_installed && (multi == "MULTIPLE" || multi == "YES") ? 1 : 0;
    if (s.da0450) {
        // Looking for the key first keeps a stored value apart from a lacking key, which leaves
        // the same defaults of 5 and 2 that apply without DA0450.
        s.weight_dp = syskey_exists("STWEIGHTDP") ? syskey_int("STWEIGHTDP", "00") : 5;
        s.volume_dp = syskey_exists("STVOLUMEDP") ? syskey_int("STVOLUMEDP", "00") : 2;
    }
    const char info = key_letter("OPPLBATINF");
    // A blank, lacking or unknown letter falls back to 'A', so later code meets only the four
    // known values.
    s.batch_info = info == 'N' || info == 'S' || info == 'T' ? info : 'A';
    s.pick_zone = s.da0772 && syskey_yes("STPICKZONE", "00");
    std::snprintf(s.back_pick, sizeof s.back_pick, "%s", std::string(rtrim(syskey_get("OPBACKPICK", "00"))).c_str());
    s.unplanned_refused = s.tplan && syskey_yes("OPTPLHUNP", "00");
    s.bin_issue = s.da0771 && syskey_yes("STBINISS", "00");
    s.summary_bundles = s.da0282 && syskey_yes("OPPICSUMBH", "00");

    // This open reports failure with 0, not with a negative status. On -1 the stock settings, run
    // number, mode letters and PKTEST have not been read, so the caller must not go on with the
    // run.
    if (op_open_slcust(&customers, 1, 0, -1) == 0) return -1;
    r.h.customer = customers.handle;
    // Loads the shared stock settings, which the next statement copies into the run; the quantity
    // format below needs their decimals, so the order of the three matters.
    st_settings_load(-1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr, nullptr, nullptr, nullptr);
    s.stock = st_settings();
    // The doubled percent sign leaves one in the result: with 2 decimals the format is "%-20.2f",
    // left-justified in 20 columns.
    std::snprintf(s.qty_format, sizeof s.qty_format, "%%-20.%df", s.stock.qty_dp);
    r.run_number = static_cast<double>(uniqueno());

    s.mode_batch = mode_letter("batch_mode", 'b');
    s.mode_range = mode_letter("range_mode", 'r');
    s.mode_individual = mode_letter("individual_mode", 'i');
    const char* pktest = std::getenv("PKTEST");
    // Whether PKTEST is set is kept apart from its value: PKTEST=0 still brings up the pop-up,
    // although the sequence then starts at 0 as usual.
    r.pktest_set = pktest && *pktest;
    r.pktest = oppick_pktest_value(pktest);
    // Uses both PKTEST fields, so it has to follow them.
    oppick_seq_reset(r);
    r.ranges = oppick_ranges{};
    return 0;
}

void oppick_pktest_show(const oppick_run& r) {
    if (!r.pktest_set) return;
    fpopmsg("pk_test_mode", r.pktest);
}

void oppick_end(oppick_run& r) {
    // The customer master is one variable shared by the whole file, not part of the run, so one
    // run must end before another starts.
    op_close_slcust(&customers);
    r.h.customer = -1;
}

namespace {

// Reads the first row of the list (the row key from the list number and
// blanks on): true with row filled, false when the list has no row.
bool list_first_row(int handle, const char* list, oppick_row& row) {
    char key[RECORD_KEY_MAX + 1] = {};
    // The six characters of the list number and 36 blanks make a key that sorts before the list's
    // other rows.
    std::snprintf(key, sizeof key, "%-6.6s%36.36s", list, "");
    if (ARead(handle, DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0) return true;
    // With no row under the blank key itself, the next key in order is the first candidate.
    if (ARead(handle, DBI_NEXT, key, 1, 0, &row, sizeof row) < 0) return false;
    // That next row may belong to a later list: if 000123 has no rows, the read can land on
    // 000124, which must not count.
    return std::strncmp(row.list_number, list, 6) == 0;
}

}  // namespace

bool oppick_list_exists(const oppick_run& r, const char* list) {
    oppick_row row{};
    return list_first_row(r.h.pick, list, row);
}

int oppick_list_max_seq(const oppick_run& r, const char* list) {
    // Puts the caller's errcode back on every return, as the reads below change it.
    errcode_kept kept;
    oppick_row row{};
    int highest = -1;
    if (!list_first_row(r.h.pick, list, row)) return highest;
    // Only a buffer for the reads: the scan goes on from the row where list_first_row left the
    // table, so no other read of this table may come between.
    char key[RECORD_KEY_MAX + 1] = {};
    do {
        // Every row is decoded and compared, so the result does not rest on the order of the rows.
        // A sequence that cannot be decoded gives -1 and never raises the highest.
        const int n = oppick_seq_number(row.sequence);
        if (n > highest) highest = n;
    } while (ARead(r.h.pick, DBI_NEXT, key, 1, 0, &row, sizeof row) >= 0 &&
             std::strncmp(row.list_number, list, 6) == 0);
    return highest;
}

int oppick_gen_list_key(oppick_run& r) {
    dbi_handle sysdir;
    AOpen("sysdir.m", nullptr, 1, sysdir.out(), 1, 0);
    if (!sysdir.ok()) {
        fpopmsg("sys_key_missing", "OPLASTPNO");
        return -1;
    }
    // A store that gives way to another writer reads the series again.
    const auto take = [&]() -> int {
        sysdir_rec row{};
        char key[sizeof row.key + 1] = "OPLASTPNO";
        row_lock_policy policy;
        policy.popup = "sys_key_locked";
        policy.popup_text = "OPLASTPNO";
        policy.give_up = [] { runlog_write(fmsg("sys_key_locked", "OPLASTPNO")); };
        const int status =
            wait_for_row_lock([&] { return ARead(sysdir.get(), DBI_EQUAL, key, 1, 1, &row, sizeof row); }, policy);
        if (status < 0) {
            // A lock that could not be had was already written to the run log by give_up; the
            // other failures are told here.
            if (status != LOCKED) fpopmsg("sys_key_missing", "OPLASTPNO");
            return -1;
        }
        // One full cycle of the numbers at most: with every number in use the
        // search gives up and writes nothing.
        int n = std::atoi(std::string(trim(field_text(row.value, sizeof row.value))).c_str());
        char list[8] = {};
        bool found = false;
        for (int tries = 0; tries < list_cycle && !found; ++tries) {
            // Stored 000122 gives 000123; 999999, a larger or a negative value starts again at 1.
            n = n >= LIST_LAST || n < 0 ? 1 : n + 1;
            std::snprintf(list, sizeof list, "%06d", n);
            // If 000123 still has rows the loop goes on to 000124, so a new list is not mixed with
            // the rows of an old one.
            found = !oppick_list_exists(r, list);
        }
        if (!found) {
            // Released before the pop-up, so that other sessions do not wait on the key while the
            // clerk reads the message.
            dbi_unlock(sysdir.get(), 0);
            fpopmsg("numbers_exhausted", "OPLASTPNO");
            // Set last, since the unlock and the pop-up may change errcode.
            errcode = DBI_ERROR;
            return -1;
        }
        field_set(row.value, list);
        const int written = give_way_when_locked(sysdir.get(), ARewrite(sysdir.get(), &row, sizeof row, 0));
        // Leaves before anything is reported: the whole step is run again from the locked read,
        // because another writer may have moved the series on.
        if (written == ROW_GIVEN_WAY) return ROW_GIVEN_WAY;
        if (written < 0) {
            // Saved at once, because the unlock and the pop-up come before errcode is handed to
            // the caller.
            const int failed = errcode;
            dbi_unlock(sysdir.get(), 0);
            fpopmsg("sys_key_not_written", "OPLASTPNO", failed);
            errcode = failed;
            return -2;
        }
        // Reached only after the key was stored, so a failed call leaves the run's list number as
        // it was.
        std::snprintf(r.list_no, sizeof r.list_no, "%s", list);
        return 0;
    };
    const int taken = take_giving_way(take);
    // Still giving way after the repeated attempts counts as a failed write, reported with the
    // status LOCKED.
    if (taken != ROW_GIVEN_WAY) return taken;
    fpopmsg("sys_key_not_written", "OPLASTPNO", LOCKED);
    errcode = LOCKED;
    return -2;
}

int oppick_read_header(oppick_run& r) {
    row_lock_policy policy;
    policy.bound = 10;
    // Does nothing on purpose: the message for a lasting lock is shown below, once the wait has
    // returned.
    policy.give_up = [] {};
    const int status = wait_for_row_lock(
        [&] {
            ophead_read(r.h.header, r.order, 1, r.header, r.header_x);
            // The wait judges each try by errcode, which ophead_read leaves behind.
            return errcode;
        },
        policy);
    // LOCKED is negative too, so it must be tested before the general failure, or a locked order
    // would be reported as not existing.
    if (status == LOCKED) {
        fpopmsg("record_locked", r.order);
        return -1;
    }
    if (status < 0) {
        fpopmsg("no_sales_order", r.order);
        return -2;
    }
    errcode = 0;
    // Kept straight after the locked read, before other code can change r.header, so the audit
    // compares against the row as stored.
    audit_sop_keep(0, HEADER_TABLE, reinterpret_cast<const char*>(&r.header));
    if (!oppick_order_pickable(r, r.header)) {
        // A refused order must not stay locked; on success the lock is left for the caller to
        // release.
        oppick_unlock_header(r);
        fpopmsg("not_awaiting_des", r.order);
        return -3;
    }
    if (oppick_order_unplanned(r, r.header_x)) {
        oppick_unlock_header(r);
        fpopmsg("not_transport_planned", r.order);
        return -3;
    }
    return 0;
}

void oppick_unlock_header(oppick_run& r) {
    errcode_kept kept;
    // A handle of -1 means the table is not open, and there is nothing to release.
    if (r.h.header >= 0) dbi_unlock(r.h.header, 0);
}

// ---------------------------------------------------------------- run log

namespace {

const char* log_action(char kind) {
    switch (kind) {
    case 'i': return "individ_so_list";
    case 'r': return "ranged_so_list";
    case 'b': return "batch_so_list";
    case 'p': return "so_list_reprint";
    // 'd' and any unlisted letter. The texts are catalogue keys, which the callers turn into
    // wording through fmsg.
    default: return "so_list_delete";
    }
}

std::string text_of(const char* field) { return std::string(rtrim(field ? field : "")); }

std::string date_text(long day) {
    // 0 and 999999 are the open ends of the date range, so an untouched range logs two blank dates
    // instead of two odd days.
    if (day <= 0 || day >= 999999) return "";
    return datconv(day);
}

void log_ranges(const oppick_run& r) {
    const oppick_ranges& g = r.ranges;
    std::vector<print_pair> f = {
        {"start_order", text_of(g.start_order)},
        {"end_order", text_of(g.end_order)},
        {"start_date", date_text(g.start_date)},
        {"end_date", date_text(g.end_date)},
        {"start_warehouse", text_of(g.start_warehouse)},
        {"end_warehouse", text_of(g.end_warehouse)},
        {"start_assembly", text_of(g.start_assembly)},
        {"end_assembly", text_of(g.end_assembly)},
        {"start_customer_order", text_of(g.start_customer_order)},
        {"end_customer_order", text_of(g.end_customer_order)},
        {"start_order_alpha", text_of(g.start_order_alpha)},
        {"end_order_alpha", text_of(g.end_order_alpha)},
        {"start_customer", text_of(g.start_customer)},
        {"end_customer", text_of(g.end_customer)},
        {"start_territory", text_of(g.start_territory)},
        {"end_territory", text_of(g.end_territory)},
        {"start_indclass", text_of(g.start_indclass)},
        {"end_indclass", text_of(g.end_indclass)},
        {"start_region", text_of(g.start_region)},
        {"end_region", text_of(g.end_region)},
        {"delivery_method_st", text_of(g.delivery_method_st)},
        {"delivery_method_end", text_of(g.delivery_method_end)},
    };
    for (int i = 0; i < 3; ++i) {
        // The array counts from 0 and the form fields from 1: index 0 fills start_analysis1.
        f.push_back({"start_analysis" + std::to_string(i + 1), text_of(g.start_analysis[i])});
        f.push_back({"end_analysis" + std::to_string(i + 1), text_of(g.end_analysis[i])});
    }
    if (r.s.tplan) {
        // The prompts are fields of the form as well, each filled with the catalogue message of
        // the same name.
        f.push_back({"tp_carrier_rnge_prpt", fmsg("tp_carrier_rnge_prpt")});
        f.push_back({"carrier_range_from", text_of(g.carrier_from)});
        f.push_back({"carrier_range_to", text_of(g.carrier_to)});
        f.push_back({"tp_del_meth_prpt", fmsg("tp_del_meth_prpt")});
        f.push_back({"del_range_from", text_of(g.del_from)});
        f.push_back({"del_range_to", text_of(g.del_to)});
        f.push_back({"tp_batch_rnge_prpt", fmsg("tp_batch_rnge_prpt")});
        f.push_back({"batch_range_from", text_of(g.tplan.batch_from)});
        f.push_back({"batch_range_to", text_of(g.tplan.batch_to)});
        f.push_back({"tp_load_rnge_prpt", fmsg("tp_load_rnge_prpt")});
        f.push_back({"load_range_from", text_of(g.tplan.load_from)});
        f.push_back({"load_range_to", text_of(g.tplan.load_to)});
    }
    printfld_list("order_range", f);
}

}  // namespace

void oppick_log_start(oppick_run& r, char kind) {
    errcode_kept kept;
    // Brings sysdate and systime up to date for the header section printed below.
    gettime();
    const std::string action = fmsg(log_action(kind));
    sysopen();
    useprint("sys_form");
    printfld("sys_header", "action", action, "sysdate", sysdate, "systime", systime);
    // A delete prints neither a list nor notes, so its log carries no print options.
    if (kind != 'd') printfld("sys_prints", "print_list", char_text(r.print_list), "print_des", char_text(r.print_despatch));
    if (kind == 'i') printfld("single_order", "sales_order", text_of(r.order));
    if (kind == 'r') log_ranges(r);
    if (kind == 'b') {
        std::vector<print_pair> f;
        // At most ten orders are logged, in fields order[1] to order[10], while a batch can hold
        // 19.
        for (int i = 0; i < r.batch_count && i < 10; ++i)
            f.push_back({"order[" + std::to_string(i + 1) + "]", text_of(r.batch[i])});
        printfld_list("order_list", f);
    }
    endprint("sys_form");
    sysclose();
    r.log_open = true;
    // Opened only after the log form is closed, and only for the three creates; reprint and delete
    // leave it shut, which turns their progress calls into no-ops.
    if (kind == 'i' || kind == 'r' || kind == 'b') oppick_tickover_open(r, action.c_str());
}

void oppick_log_end(oppick_run& r, char kind) {
    errcode_kept kept;
    gettime();
    const std::string action = fmsg(log_action(kind));
    sysopen();
    useprint("sys_form");
    if (kind == 'i')
        printfld("sys_end", "action", action, "sysdate", sysdate, "systime", systime, "picking_list", text_of(r.list_no),
                 "order_count", r.row_count);
    else if (kind == 'd')
        printfld("sys_end", "action", action, "sysdate", sysdate, "systime", systime, "order_count", r.row_count);
    else
        printfld("sys_end", "action", action, "sysdate", sysdate, "systime", systime);
    endprint("sys_form");
    sysclose();
    r.log_open = false;
}

void oppick_log_line(oppick_run&, const char* text) {
    errcode_kept kept;
    runlog_write(std::string("op_pick_list: ") + (text ? text : ""));
}

void oppick_tickover_open(oppick_run& r, const char* action_text) {
    // A second open changes nothing, not even the action text on show.
    if (r.tickover_open) return;
    openform("tickover");
    putfield("tickover", "action", action_text ? action_text : "");
    flushscr();
    r.tickover_open = true;
}

void oppick_tickover_show(oppick_run& r, const char* order, const char* product) {
    if (!r.tickover_open) return;
    // A null order leaves the one on show standing, while a null product blanks the component
    // line.
    if (order) putfield("tickover", "sales_order", text_of(order));
    putfield("tickover", "component", product ? text_of(product) : "");
    flushscr();
}

void oppick_tickover_close(oppick_run& r) {
    if (!r.tickover_open) return;
    closform("tickover");
    r.tickover_open = false;
}

// ---------------------------------------------------------------- the library call

namespace {

// The initial value of a one-letter field of the current form, lower-cased;
// fallback when the form has no such field or leaves it blank.
char form_letter(const char* field, char fallback) {
    char value[8] = {};
    // Reads from the current form, so the caller opens the form first and closes it afterwards.
    if (getinitval(field, value) < 0 || !value[0] || value[0] == ' ') return fallback;
    return static_cast<char>(std::tolower(static_cast<unsigned char>(value[0])));
}

// The option screen of the library call ("auto_options"): 9 accepted, 1
// left with F1.
int auto_options(oppick_run& r) {
    openform("auto_options");
    // An order already on a list is not asked: oppick_set_list settles show batches for it later.
    const bool batches_asked = !r.list_in_use && starts_lf(r.s.stock.lifo_fifo);
    if (!batches_asked) r.show_batches = 'n';
    // The fields start from the form's own values.
    char separate[2] = {}, services[2] = {}, list[2] = {}, despatch[2] = {}, include[2] = {}, batches[2] = {};
    if (!r.list_in_use) putfield("auto_options", "service_prompt", fmsg("service_prompt"));
    if (batches_asked) putfield("auto_options", "batch_prompt_nc", fmsg("batch_prompt_nc"));
    int start = 1;
    for (;;) {
        usefield(1, "separate_wh", 0, separate, "L1");
        usefield(2, "services", 0, services, "L1");
        usefield(3, "print_list", 0, list, "L1");
        usefield(4, "print_despatch", 0, despatch, "L1");
        int n = 5;
        // The optional fields take the next free number. Batches are asked only when include
        // services is asked too, so the numbers are 5 and 6 without a gap.
        if (!r.list_in_use) usefield(n++, "include_services", 0, include, "L1");
        if (batches_asked) usefield(n++, "show_batches", 0, batches, "L1");
        fkeys(fnkey_prompt({"1", "9"}));
        keys_allow_only({1, 9});
        keys_apply();
        const int k = newget(start, 1);
        // Nothing typed has reached the run yet, so F1 leaves its options alone, apart from show
        // batches, which may have been set to 'n' above.
        if (k == 1) {
            closform("auto_options");
            return 1;
        }
        // This screen insists on a printed list: 'n' or a blank is refused and the entry goes
        // round again.
        if (list[0] != 'd' && list[0] != 's') {
            fpopmsg("bad_print_list_dn");
            start = 3;  // the fourth field of the screen counts its prompt first
            continue;
        }
        break;
    }
    // Anything but 'y', a blank included, counts as no.
    r.separate_wh = separate[0] == 'y' ? 'y' : 'n';
    r.services = services[0] == 'y' ? 'y' : 'n';
    r.print_list = list[0];
    r.print_despatch = despatch[0] == 'y' ? 'y' : 'n';
    if (!r.list_in_use) r.include_services = include[0] == 'y' ? 'y' : 'n';
    if (batches_asked) r.show_batches = batches[0] == 'y' ? 'y' : 'n';
    closform("auto_options");
    return 9;
}

// What the library call does once the run is set up. The result of the
// call.
int auto_create(oppick_run& r, const char* order) {
    // Returns 0 when the list was built, but also when the clerk leaves the options with F1 or the
    // group has no orders; -1 to -3 come from the header read, -4 is a failed open, numbering or
    // write, and -5 a list that is gone.
    r.action = 'c';
    if (opord_pick_option_set()) {
        r.action = 'r';
        // The option is good for one call: cleared here, it does not turn the next save into a
        // reprint.
        opord_pick_option_clear();
    }
    // The mode is the catalogue's letter, so it has to be compared with the settings' mode letters
    // and not with a fixed 'i' or 'b'.
    r.mode = r.s.mode_individual;
    r.group_variant = r.s.da0277 && std::strcmp(r.caller, "despatch_group_maint") == 0;
    if (r.group_variant) r.mode = r.s.mode_batch;
    if (!r.s.da0764) {
        // Opened only to read the initial values of its fields; the clerk enters nothing here.
        openform("create");
        r.separate_wh = form_letter("separate_wh", 'n');
        r.show_batches = form_letter("show_batches", 'n');
        closform("create");
        // Overrides the form before the queue tables are opened, because oppick_open_queue acts on
        // show batches 'y'.
        if (!starts_lf(r.s.stock.lifo_fifo)) r.show_batches = 'n';
        if (oppick_open_queue(r) < 0) return -4;
    }
    if (r.group_variant) {
        std::snprintf(r.group, sizeof r.group, "%.10s", order ? order : "");
        // The registered function fills r.batch. With none registered, or no orders found, order
        // entry gets 0 and not a failure.
        if (!group_orders || group_orders(r) <= 0) {
            fpopmsg("despatch_groups_not_available", text_of(r.group));
            return 0;
        }
    } else {
        // Cut to the ten characters of an order number and stripped of trailing blanks.
        const std::string number(rtrim(std::string(order ? order : "").substr(0, 10)));
        std::snprintf(r.order, sizeof r.order, "%s", number.c_str());
        // Both ends of the range get the same order, so the run's ranges name exactly this one.
        std::snprintf(r.ranges.start_order, sizeof r.ranges.start_order, "%s", r.order);
        std::snprintf(r.ranges.end_order, sizeof r.ranges.end_order, "%s", r.order);
        dbi_beginx();
        const int read = oppick_read_header(r);
        // Let go at once, so the order is not held locked while the clerk is at the option screen.
        // r.header keeps the values read, which the list check below uses.
        oppick_unlock_header(r);
        dbi_commitx();  // a read only: nothing to lose
        if (read < 0) return read;
        r.list_in_use = oppick_list_in_use(r);
    }
    if (r.s.da0764) {
        if (auto_options(r) == 1) return 0;
        // Has to follow the option screen, which is where show batches is decided.
        if (oppick_open_queue(r) < 0) return -4;
    }
    if (r.list_in_use) {
        // An order already on a list keeps that list's number, and no new one is taken from the
        // series.
        if (oppick_set_list(r) == -5) {
            oppick_unlock_header(r);
            return -5;
        }
    } else if (oppick_gen_list_key(r) < 0) {
        // A number not found and a key not written both reach the caller as -4.
        return -4;
    }
    if (!r.s.da0764) {
        openform("print_options");
        r.print_list = form_letter("print_list", 'n');
        // Without DA0450 the field is not read and the run keeps its default of 'n'.
        if (r.s.da0450) r.sep_by_order = form_letter("sep_by_order", 'n');
        r.print_despatch = form_letter("print_despatch", 'n');
        r.services = form_letter("services", 'n');
        closform("print_options");
        r.sequence = 'o';
    }
    // The list number was stored before this transaction began, so an abort below takes the rows
    // back but leaves the number used.
    dbi_beginx();
    const int built = oppick_do_create(r);
    oppick_unlock_header(r);
    if (built < 0) {
        dbi_abortx();
        return -4;
    }
    if (dbi_commitx() < 0) {
        // A failed commit is told to the clerk under the list number, since the list was already
        // built by then.
        oppick_write_failed(r.list_no);
        return -4;
    }
    return 0;
}

}  // namespace

int oppickle_main(const char* caller, const char* order, int header_handle, int line_handle, int stock_handle,
                  int pick_handle, int service_handle) {
    oppick_run r;
    r.library = true;
    // Cut to 31 characters; the copy also serves to restore the program name at the end.
    std::snprintf(r.caller, sizeof r.caller, "%s", caller ? caller : "");
    if (oppick_init(r) < 0) {
        fpopmsg("cant_open_custfile");
        // The customer master did not open, so only the program name has to be put back.
        setapp("op", r.caller, 10);
        return -4;
    }
    r.h.header = header_handle;
    r.h.line = line_handle;
    r.h.stock = stock_handle;
    r.h.pick = pick_handle;
    r.h.service = service_handle;
    // The five tables belong to the caller and stay open after the call; only the queue tables and
    // the customer master are closed here.
    r.h.owned = false;
    oppick_pktest_show(r);
    r.result = auto_create(r, order);
    oppick_close_queue(r);
    oppick_end(r);
    setapp("op", r.caller, 10);
    return r.result;
}

bool oppick_order_unplanned(const oppick_run& r, const ophead_x& header_x) {
    // Level '0' with status '1' is refused and with status '2' let through; an order at another
    // level passes here whatever its status. The switch is on only with transport planning.
    return r.s.unplanned_refused && header_x.planning_level[0] == '0' && header_x.planning_status[0] != '2';
}
