// vstr_oppickle: the action, list-number, option and create screens of the
// picking-list program and its main loop.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/screens/startup/programs.h"
#include "common/screens/startup/startup.h"
#include "common/stock/units/unit_records.h"
#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/screen_helpers/screen_helpers.h"
#include "sales/picking/picking_internal.h"
#include "sales/picking/picking_notices.h"

namespace {

// File numbers for open_file. The five handles are opened once at start-up and kept in r.h for
// every action of the main loop.
constexpr int OPSERV_FILE = 7;
constexpr int STOCK_FILE = 8;
constexpr int OPHEAD_FILE_NO = 44;
constexpr int OPDET_FILE_NO = 45;
constexpr int OPPICK_FILE = 805;

// The cast comes first because std::tolower is undefined for a negative char, which an accented
// letter can be.
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
// Takes lower case only, so callers pass the answer through lower() first. An empty field holds
// '\0' and is refused.
bool yes_no(char c) { return c == 'y' || c == 'n'; }
bool starts_lf(char c) { return c == 'L' || c == 'F'; }

// The key line of a screen from its message and the keys it takes.
void screen_keys(const char* line, std::initializer_list<int> keys) {
    fkeys(fmsg(line));
    keys_allow_only(keys);
    keys_apply();
}

// A screen of its own: what an earlier screen showed is cleared and the
// program header shown again.
void fresh_screen(const oppick_run& r) {
    // In a library call the screen belongs to the caller, so it is neither cleared nor given this
    // program's header.
    if (r.library) return;
    blkscn();
    header(fmsg("title"), "Z9/6.123.1.12");
}

// Returns an open handle. A failure is shown with the file's name and ends the program, so callers
// don't test the result.
int32_t open_file(int file) {
    const int h = FileOpen(file, 1);
    if (h < 0) {
        fpopmsg("file_open_failed", FileName(file));
        finish(1);
    }
    return h;
}

// ---------------------------------------------------------------- list number

// The picking-list browse: one line per list, its first row.
bool browse_lists(oppick_run& r) {
    oppick_row row{};
    char key[RECORD_KEY_MAX + 1] = {};
    BrTitle(fmsg("pick_list"));
    BrFormat(1, fmsg("pick_list"), BR_TEXT, 6, 0, row.list_number);
    BrNodupl(6);
    // Only key 9 counts as a choice. On any other result r.list_no keeps what was typed before.
    if (browse(1, r.h.pick, key, 42, 1, &row, sizeof row) != 9) return false;
    // The precision stops the copy after six characters, so the number from the row needs no
    // terminator of its own.
    std::snprintf(r.list_no, sizeof r.list_no, "%.6s", row.list_number);
    return true;
}

// The list number as typed made into six digits: true when it is one.
bool normalise_list(char* list) {
    // Works on a trimmed copy, because the buffer of the caller is overwritten at the end. Empty
    // text, more than six characters or any non-digit, including a blank in the middle, is refused
    // and leaves the buffer as it was.
    const std::string text(trim(list));
    if (text.empty() || text.size() > 6) return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    // "42" becomes "000042". Six digits give at most 999999, so atoi can't overflow and the result
    // with its terminator fills exactly 7 bytes, which the buffer must have.
    std::snprintf(list, 7, "%06d", std::atoi(text.c_str()));
    return true;
}

// Deletes the existing list under the new list's number inside a
// transaction of its own: true when it was deleted.
bool replace_existing(oppick_run& r) {
    // The create screen has already stored the user's answer here. It is set to 'x' while the
    // deletion uses the same run record and put back on every path, so the new list is still made
    // with the answer given.
    const char kept = r.show_batches;
    r.show_batches = 'x';
    bool deleted = false;
    // The deletion is committed here, before the main loop begins the transaction of the create.
    // If the create is aborted later, the old list stays deleted.
    if (oppick_del_set(r) == 9) {
        dbi_beginx();
        if (oppick_delete_list(r) < 0) {
            dbi_abortx();
        } else if (dbi_commitx() < 0) {
            // The old list is still there: the new one may not take its number.
            oppick_write_failed(r.list_no);
        } else {
            deleted = true;
        }
    }
    r.show_batches = kept;
    return deleted;
}

// "val_new_list": true when the number may take the new list.
bool val_new_list(oppick_run& r) {
    // Clears what an earlier number may have left in the sequence, since the user can try several
    // numbers before one is accepted.
    oppick_seq_reset(r);
    if (!oppick_list_exists(r, r.list_no)) return true;
    // Key 5 replaces the existing list, key 9 adds to it, and key 1 refuses the number so that the
    // list screen asks again.
    const int k = poplist_keys({fmsg("duplicate_list", r.list_no), fmsg("duplicate_options")}, {1, 5, 9});
    if (k == 5) return replace_existing(r);
    if (k == 9) {
        // Added rows continue after the highest sequence in use, or after pktest when that is set
        // and higher. With a highest of 40 and pktest at 100 the next is 101; with pktest at 12 it
        // is 41.
        const int highest = oppick_list_max_seq(r, r.list_no);
        const int base = r.pktest_set && r.pktest > highest ? r.pktest : highest;
        r.seq = base + 1;
        return true;
    }
    return false;
}

// "val_old_list": true when rows carry the number.
bool val_old_list(oppick_run& r) {
    if (oppick_list_exists(r, r.list_no)) return true;
    fpopmsg("no_list", r.list_no);
    return false;
}

// ---------------------------------------------------------------- options

// The check of the sequence letter: the message of a refusal, null when
// the letter is one the site allows.
const char* sequence_refusal(const oppick_run& r, char s) {
    // 'a' and 'o' are open to every site, 'c' needs da0349 and 'l' needs tplan. The refusal
    // depends on the site's options and not on the letter typed: 'c' at a site with only tplan
    // gives "bad_sequence_3".
    if (s == 'a' || s == 'o') return nullptr;
    if (s == 'c' && r.s.da0349) return nullptr;
    if (s == 'l' && r.s.tplan) return nullptr;
    if (r.s.da0349 && r.s.tplan) return "bad_sequence_4";
    if (r.s.tplan) return "bad_sequence_3";
    if (r.s.da0349) return "bad_sequence_2";
    return "bad_sequence";
}

// ---------------------------------------------------------------- create

}  // namespace

// Asks how the list is to be made and returns 9 when accepted, 1 on F1. Answers are held in local
// buffers and reach r only after every check has passed, so F1 leaves r unchanged. After 9 the
// form stays open: get_create closes it once its other screens are done, or the main loop does
// when the action is given up.
int oppick_create_screen(oppick_run& r) {
    fresh_screen(r);
    openform("create");
    const bool batches_asked = starts_lf(r.s.stock.lifo_fifo);
    char req_init[4] = {};
    const bool req_field = r.s.da0432 && getinitval("req_type", req_init) == 0;
    // Each field buffer is one character and a terminator. The 'x' in show_batches means not yet
    // answered and is shown as an empty field.
    char mode[2] = {r.mode, 0}, separate[2] = {r.separate_wh, 0}, services[2] = {r.include_services, 0},
         batches[2] = {r.show_batches == 'x' ? '\0' : r.show_batches, 0}, backs[2] = {}, req[2] = {r.req_type, 0};
    if (r.s.da0609) getinitval("include_backs", backs);
    if (batches_asked) putfield("create", "batch_prompt", fmsg("batch_prompt"));
    if (r.s.da0609) putfield("create", "include_backs_prompt", fmsg("back_prompt"));
    if (req_field) putfield("create", "req_type_msg", fmsg("req_type_msg") + " " + fmsg("req_type_opts_msg"));
    int start = 1;
    for (;;) {
        usefield(1, "all_or_selected", 0, mode, "L1");
        usefield(2, "separate_wh", 0, separate, "S1");
        usefield(3, "include_services", 0, services, "Y1");
        // Optional fields take the next free number, so the numbers vary by site. With all three
        // on the screen, batches is 4, backs 5 and req_type 6; without batches, backs is 4 and
        // req_type 5. The numbers are kept so that a refusal can put the cursor on the right
        // field.
        int n = 4;
        const int batches_no = batches_asked ? n++ : 0;
        if (batches_asked) usefield(batches_no, "show_batches", 0, batches, "S1");
        if (r.s.da0609) usefield(n++, "include_backs", 0, backs, "Y1");
        const int req_no = req_field ? n++ : 0;
        if (req_field) usefield(req_no, "req_type", 0, req, "U1");
        screen_keys("fkeys_1", {1, 9});
        const int k = newget(start, 1);
        if (k == 1) {
            closform("create");
            return 1;
        }
        separate[0] = lower(separate[0]);
        services[0] = lower(services[0]);
        batches[0] = lower(batches[0]);
        const char m = lower(mode[0]);
        // The letters the user types for the three modes come from the site's settings, so they
        // are compared with those and not with fixed letters.
        if (m != r.s.mode_batch && m != r.s.mode_range && m != r.s.mode_individual) {
            fpopmsg("bad_select");
            start = 1;
            continue;
        }
        if (!yes_no(separate[0])) {
            fpopmsg("bad_separate");
            start = 2;
            continue;
        }
        if (batches_asked && !yes_no(batches[0])) {
            fpopmsg("bad_show_batches");
            start = batches_no;
            continue;
        }
        if (!yes_no(services[0])) {
            fpopmsg("val_err_yes_no");
            start = 3;
            continue;
        }
        const char t = static_cast<char>(std::toupper(static_cast<unsigned char>(req[0])));
        if (req_field && t != 'E' && t != 'I' && t != 'B') {
            fpopmsg("invalid_req_type");
            start = req_no;
            continue;
        }
        // The site's letter is turned into the fixed 'b', 'r' or 'i' that get_create branches on.
        r.mode = m == r.s.mode_batch ? 'b' : m == r.s.mode_range ? 'r' : 'i';
        r.separate_wh = separate[0];
        r.include_services = services[0];
        // Questions that were not asked get a definite value here: 'n' for batches and backs, 'E'
        // for the request type. This also replaces the 'x' set by the main loop.
        r.show_batches = batches_asked ? batches[0] : 'n';
        r.include_backs = r.s.da0609 && (backs[0] == 'y' || backs[0] == 'Y') ? 'y' : 'n';
        r.req_type = req_field ? t : 'E';
        return 9;
    }
}

namespace {

// "get_create": the create screens up to the run. 9 to run, 1 back to the
// main screen.
int get_create(oppick_run& r) {
    // Each pass starts again from the create screen, which shows the answers already stored in r.
    // A continue therefore means one step back for the user, while return 1 gives up the action.
    for (;;) {
        if (oppick_create_screen(r) == 1) return 1;
        if (r.mode == 'r') {
            if (oppick_range_screen(r) != 9) continue;
            if (oppick_get_list(r) != 9) return 1;
            if (oppick_get_opts(r) != 9) return 1;
        } else if (r.mode == 'b') {
            // An empty batch goes back too, because the code below reads batch[0] without a
            // further test.
            if (oppick_enter_batch(r) != 9 || r.batch_count == 0) continue;
            // The range is set to the lowest and highest order entered, in the order given by
            // _scomp. Entering 000120, 000095 and 000200 gives 000095 to 000200, which also spans
            // orders that were not entered, so the range alone does not define the batch.
            std::string low = r.batch[0], high = r.batch[0];
            for (int i = 1; i < r.batch_count; ++i) {
                if (_scomp(r.batch[i], low) < 0) low = r.batch[i];
                if (_scomp(r.batch[i], high) > 0) high = r.batch[i];
            }
            std::snprintf(r.ranges.start_order, sizeof r.ranges.start_order, "%s", low.c_str());
            std::snprintf(r.ranges.end_order, sizeof r.ranges.end_order, "%s", high.c_str());
            if (oppick_get_list(r) != 9) continue;
            if (oppick_get_opts(r) != 9) return 1;
        } else {
            if (oppick_get_so(r) != 9) continue;
            if (oppick_get_details(r) != 9) continue;
            // When list_in_use is set, oppick_set_list takes the place of the list screen and the
            // user is not asked for a number.
            if (r.list_in_use) {
                if (oppick_set_list(r) < 0) continue;
            } else if (oppick_get_list(r) != 9) {
                continue;
            }
            // One order is a range with the same start and end.
            std::snprintf(r.ranges.start_order, sizeof r.ranges.start_order, "%s", r.order);
            std::snprintf(r.ranges.end_order, sizeof r.ranges.end_order, "%s", r.order);
            if (oppick_get_opts(r) != 9) continue;
        }
        closform("create");
        // The queue is opened only when all screens are accepted, so backing out of one never
        // opens it. A failure here gives up the action.
        if (oppick_open_queue(r) < 0) return 1;
        return 9;
    }
}

// "get_main": the action. 'c', 'd' or 'r', or 0 for F1.
char get_main(oppick_run&) {
    useform("main");
    char action[2] = {};
    for (;;) {
        usefield(1, "action", 0, action, "S1");
        screen_keys("fkeys_1", {1, 9});
        const int k = newget(1, 0);
        if (k == 1) return 0;
        const char a = lower(action[0]);
        if (a == 'c' || a == 'd' || a == 'r') return a;
        fpopmsg("bad_action");
    }
}

// The screens of one action: true when the action is to run.
bool action_screens(oppick_run& r) {
    switch (r.action) {
    case 'c': return get_create(r) == 9;
    // The list must be chosen first, since oppick_del_set works on the number that oppick_get_list
    // leaves in r.list_no.
    case 'd': return oppick_get_list(r) == 9 && oppick_del_set(r) == 9;
    default: return oppick_get_list(r) == 9 && oppick_get_opts(r) == 9;
    }
}

// Runs the chosen action inside the transaction of the main loop. A
// negative result aborts it.
int run_action(oppick_run& r) {
    switch (r.action) {
    case 'c': return oppick_do_create(r);
    case 'd': {
        // Declining returns 0, which is not an error: the main loop then commits a transaction in
        // which nothing was deleted.
        if (poplist_keys({fmsg("confirm_delete", r.list_no)}, {1, 5}) != 5) return 0;
        r.row_count = 0;
        oppick_log_start(r, 'd');
        // The status is held back so that the log is closed after a failed delete as well, and the
        // main loop still sees the failure and aborts.
        const int status = oppick_delete_list(r);
        oppick_log_end(r, 'd');
        return status;
    }
    default: return oppick_do_reprint(r);
    }
}

}  // namespace

// ---------------------------------------------------------------- screens shared with the library call

int oppick_get_list(oppick_run& r) {
    // The action decides the check: a create goes through val_new_list, which deals with a number
    // already in use, while delete and reprint go through val_old_list, which requires one.
    // r.action must therefore be set before the call.
    const bool create = r.action == 'c';
    fresh_screen(r);
    openform("list_key");
    for (;;) {
        usefield(1, "list_no", 0, r.list_no, "S6");
        if (create)
            screen_keys("fkeys_list_create", {1, 2, 6, 9});
        else
            screen_keys("fkeys_list_existing", {1, 2, 9});
        int k = newget(1, 0);
        if (k == 1) {
            closform("list_key");
            return 1;
        }
        // The generated number is only put in the field. The user still has to accept it, and it
        // then passes the same checks as a typed one.
        if (k == 6 && create) {
            oppick_gen_list_key(r);
            continue;
        }
        if (k == 2) {
            if (!browse_lists(r)) continue;
            // A number picked from the browse counts as entered and goes on through the checks
            // below.
            k = 9;
        }
        if (k != 9 && k != 0) continue;
        if (!normalise_list(r.list_no)) {
            fpopmsg("bad_list_no");
            continue;
        }
        if (!(create ? val_new_list(r) : val_old_list(r))) continue;
        closform("list_key");
        return 9;
    }
}

// Asks for the print options and returns 9 when accepted, 1 on F1. The letters are copied to r
// only at the end, so F1 keeps the options of the run before.
int oppick_get_opts(oppick_run& r) {
    fresh_screen(r);
    openform("print_options");
    // The first time the fields show the form's own values, later the
    // options of the run before.
    char list[2] = {}, sep[2] = {}, des[2] = {}, seq[2] = {}, serv[2] = {}, zone[2] = {};
    if (r.options_seen) {
        list[0] = r.print_list;
        sep[0] = r.sep_by_order;
        des[0] = r.print_despatch;
        seq[0] = r.sequence;
        serv[0] = r.services;
        // A blank zone is held in r as ' ' but in the field as an empty string; the store at the
        // end turns it back.
        zone[0] = r.zone == ' ' ? '\0' : r.zone;
    }
    if (r.s.da0450) putfield("print_options", "sep_prompt", fmsg("sep_prompt"));
    if (r.s.pick_zone) putfield("print_options", "zone_prompt", fmsg("zone_prompt"));
    int start = 1;
    for (;;) {
        // Numbers run on over the fields present, and 0 marks one that is not on the screen. With
        // both optional fields, sep is 2 and zone 6; with neither, des is 2 and serv 4.
        int n = 1;
        const int list_no = n++;
        usefield(list_no, "print_list", 0, list, "S1");
        const int sep_no = r.s.da0450 ? n++ : 0;
        if (sep_no) usefield(sep_no, "sep_by_order", 0, sep, "S1");
        const int des_no = n++;
        usefield(des_no, "print_despatch", 0, des, "S1");
        const int seq_no = n++;
        usefield(seq_no, "sequence", 0, seq, "S1");
        const int serv_no = n++;
        usefield(serv_no, "services", 0, serv, "S1");
        const int zone_no = r.s.pick_zone ? n++ : 0;
        if (zone_no) usefield(zone_no, "zone", 0, zone, "S1");
        screen_keys("fkeys_1", {1, 9});
        const int k = newget(start, 1);
        if (k == 1) {
            closform("print_options");
            return 1;
        }
        for (char* f : {list, sep, des, seq, serv, zone}) f[0] = lower(f[0]);
        if (list[0] != 'n' && list[0] != 'd' && list[0] != 's') {
            fpopmsg("bad_print_list");
            start = list_no;
            continue;
        }
        if (sep_no && !yes_no(sep[0])) {
            fpopmsg("bad_sort_des");
            start = sep_no;
            continue;
        }
        if (!yes_no(des[0])) {
            fpopmsg("bad_print_des");
            start = des_no;
            continue;
        }
        if (const char* refusal = sequence_refusal(r, seq[0])) {
            fpopmsg(refusal);
            start = seq_no;
            continue;
        }
        if (!yes_no(serv[0])) {
            fpopmsg("bad_services");
            start = serv_no;
            continue;
        }
        // The analysis screen comes only after the other letters have passed. If the user leaves
        // it with F1, the options are asked again from the first field.
        if (seq[0] == 'a' && !oppick_analysis_sequence(r)) {
            useform("print_options");
            start = 1;
            continue;
        }
        // The analysis screen opened a form of its own, so print_options is made current again
        // before any further field is used.
        useform("print_options");
        if (zone_no) {
            const char z = zone[0] ? zone[0] : ' ';
            // Separating by order rules out zones 'z' and 'c'. Zone 'o' and a blank zone can be
            // combined with it.
            if (sep_no && sep[0] == 'y' && (z == 'z' || z == 'c')) {
                fpopmsg("bad_sort_comb");
                start = zone_no;
                continue;
            }
            if (z != ' ' && z != 'z' && z != 'c' && z != 'o') {
                fpopmsg("bad_sort_zone");
                start = zone_no;
                continue;
            }
        }
        r.print_list = list[0];
        r.sep_by_order = sep_no ? sep[0] : 'n';
        r.print_despatch = des[0];
        r.sequence = seq[0];
        r.services = serv[0];
        r.zone = zone_no && zone[0] ? zone[0] : ' ';
        r.options_seen = true;
        closform("print_options");
        return 9;
    }
}

// Asks for three index digits and stores them in r.analysis. False means F1 was pressed, and
// r.analysis is then unchanged.
bool oppick_analysis_sequence(oppick_run& r) {
    openform("analysis_sequence");
    for (int i = 1; i <= 3; ++i) {
        const std::string n = std::to_string(i);
        putfield("analysis_sequence", "tran_code" + n + "_prompt", fmsg("header_tran_" + n));
    }
    char index[3][2] = {};
    int start = 1;
    for (;;) {
        usefield(1, "index1", 0, index[0], "N1");
        usefield(2, "index2", 0, index[1], "N1");
        usefield(3, "index3", 0, index[2], "N1");
        screen_keys("fkeys_1", {1, 9});
        const int k = newget(start, 0);
        if (k == 1) {
            closform("analysis_sequence");
            return false;
        }
        // Holds the number of the first wrong field, counted from 1 so that it can serve as the
        // cursor position; 0 means all are good. An empty field holds '\0', which is below '0' and
        // so is refused. The same digit may be given twice.
        int bad = 0;
        for (int i = 0; i < 3 && !bad; ++i)
            if (index[i][0] < '0' || index[i][0] > '3') bad = i + 1;
        if (bad) {
            fpopmsg("wrong_sequence");
            start = bad;
            continue;
        }
        // Stored counting from 0, with -1 for a typed '0'. The entries 2, 0, 1 become 1, -1, 0.
        for (int i = 0; i < 3; ++i) r.analysis[i] = index[i][0] - '0' - 1;
        closform("analysis_sequence");
        return true;
    }
}

// ---------------------------------------------------------------- the program

int vstr_oppickle(program_params params) {
    oppick_run r;
    if (params[0] && *params[0]) {
        // The library call takes its tables from its caller: from the
        // command line there is nothing to take them from.
        fpopmsg("invalid_runtime_parm", params[0]);
        finish(1);
    }
    if (getco("OE", 0, 1) < 0) {
        pop_a(dbi_errmsg());
        finish(1);
    }
    if (oppick_init(r) < 0) {
        fpopmsg("cant_open_custfile");
        finish(1);
    }
    r.h.header = open_file(OPHEAD_FILE_NO);
    r.h.line = open_file(OPDET_FILE_NO);
    r.h.service = open_file(OPSERV_FILE);
    r.h.stock = open_file(STOCK_FILE);
    r.h.pick = open_file(OPPICK_FILE);
    r.h.owned = true;

    blkscn();
    openform("main");
    header(fmsg("title"), "Z9/6.123.1.12");
    oppick_pktest_show(r);
    for (;;) {
        // Each choice on a screen of its own: nothing of the last list's
        // screens stays behind it.
        fresh_screen(r);
        const char action = get_main(r);
        if (!action) break;
        r.action = action;
        // Each action starts with the batches question unanswered, so an answer from the last
        // create is not shown again.
        r.show_batches = 'x';
        if (!action_screens(r)) {
            // get_create can give up with the create form still open, so it is closed here before
            // the action is asked again.
            closform("create");
            continue;
        }
        // The transaction begins after the last option screen and covers the whole action. A
        // negative status undoes it; a commit that fails is reported with the list number.
        dbi_beginx();
        const int status = run_action(r);
        oppick_unlock_header(r);
        if (status < 0) dbi_abortx();
        else if (dbi_commitx() < 0) oppick_write_failed(r.list_no);
        oppick_tickover_close(r);
        // Cleared only after the failure message above has used it, so that the next action opens
        // with an empty number field. The print options stay in r and are offered again.
        r.list_no[0] = '\0';
    }
    unit_desc_close();
    unit_conv_close();
    oppick_close_queue(r);
    oppick_end(r);
    finish(0);
}
