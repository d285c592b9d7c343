/*
 * Runs one nominal posting batch from a posting file into the nominal transactions. post_run keeps
 * a fixed order: log, system table, configuration, posting file, nominal tables, work table,
 * intercompany expansion, validation, balancing, update. One nlp_run object carries handles,
 * settings and the failure reason through these steps, and close_run releases what it holds.
 * Failures are recorded with nlp_fail, then logged and shown to the user before the clean-up. The
 * vote company hook, a pending warning and the last journal number outlive a run in file-level
 * variables.
 */
#include "common/ledgers/nominal_posting/nominal_posting.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/intercompany/intercompany.h"
#include "common/ledgers/journals/journal_create.h"
#include "common/ledgers/journals/journal_numbers.h"
#include "common/ledgers/journals/journal_record.h"
#include "common/ledgers/nominal_codes/code_structure.h"
#include "common/ledgers/nominal_codes/nl_valid_context.h"
#include "common/ledgers/nominal_posting/posting_run.h"
#include "common/ledgers/posting/posting_lists.h"
#include "platform/base/dates.h"
#include "platform/base/env.h"
#include "platform/base/files.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/after_commit.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/appctx.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/lists/linked_list.h"
#include "records/services/record_services.h"
#include "records/services/using.h"
#include "records/tables/journal_io.h"

namespace {

// Null until nl_set_vote_company installs a function; a run in mode "V" is refused while it is
// null.
nl_vote_sysdir_fn vote_company_fn = nullptr;
std::string pending_warning;  // printed by the next run's log
// Emptied at the start of each run and filled only when a refused batch was turned into a journal.
char last_journal[NLJRN_NUMBER_SIZE] = "";

// Shows the pop-up, in the run's own texts: inside a transaction the
// clerk is not asked for a key while the caller's writes are held, so it
// is told once that transaction has ended; the held journal made is told
// only if it was kept.
void popup(const std::string& key, const std::vector<std::string>& args, bool journal) {
    if (!user_present()) return;
    if (!dbi_intrans()) {
        fpopmsg_list(key, args);
        return;
    }
    // Everything is captured by value, because the callback can run after the caller's strings and
    // the run itself are gone. Messages not about a journal are shown whether or not the
    // transaction was committed.
    dbi_after_end([appid = std::string(c_appid), key, args, journal](bool committed) {
        if (journal && !committed) return;
        // Splits the saved application id at its first slash: "ab/cd" gives "ab" and "cd", and an
        // id without a slash gives the whole text and an empty second part.
        const size_t slash = appid.find('/');
        const app_context_scope app(appid.substr(0, slash),
                                    slash == std::string::npos ? std::string() : appid.substr(slash + 1), 10);
        fpopmsg_list(key, args);
    });
}

// Text that does not fit is cut, and the result is terminated as long as size is not zero.
void copy_text(char* out, size_t size, const std::string& text) { std::snprintf(out, size, "%s", text.c_str()); }

std::string failure_text(const nlp_run& run) {
    return fmsg_list(run.failure, run.failure_args);
}

// The run log of the run: opened at the start, "integration" first.
void log_open(nlp_run& run) {
    sysopen();
    useprint("sys_form");
    gettime();
    printfld("integration", "posting_time", systime, "posting_date", sysdate);
    run.log_open = true;
}

void log_close(nlp_run& run) {
    // The flag makes a second call do nothing, so the paths that end a run need not know whether
    // the log is still open.
    if (!run.log_open) return;
    endprint("sys_form");
    sysclose();
    run.log_open = false;
}

// Reads the configuration of the run from its system table.
void read_configuration(nlp_run& run) {
    // nlp_key gives an empty string for a key it cannot read, so a missing key leaves a text
    // setting empty, a "YES" switch off and an atof value at zero.
    copy_text(run.nlbasecurr, sizeof run.nlbasecurr, nlp_key(run, "NLBASECURR"));
    copy_text(run.nlcurrtype, sizeof run.nlcurrtype, nlp_key(run, "NLCURRTYPE"));
    copy_text(run.roundacc, sizeof run.roundacc, nlp_key(run, "NLROUNDACC"));
    run.roundtol = std::atof(nlp_key(run, "NLROUNDTOL").c_str());
    run.shortdec = 2;
    if (using_da0243()) {
        const int d = std::atoi(nlp_key(run, "NLSHORTDEC").c_str());
        // Only a positive number replaces the default: a key that is missing or holds 0 leaves 2.
        if (d > 0) run.shortdec = d;
    }
    copy_text(run.nlperiod, sizeof run.nlperiod, nlp_key(run, "NLPERIOD"));
    copy_text(run.nlyear, sizeof run.nlyear, nlp_key(run, "NLYEAR"));
    copy_text(run.nlfilesdd, sizeof run.nlfilesdd, nlp_key(run, "NLFILESDD"));
    copy_text(run.workdd, sizeof run.workdd, nlp_key(run, "WORKDD"));
    run.adjopen = nlp_key(run, "NLADJOPEN") == "YES";
    const std::string localdec = nlp_key(run, "LOCALDEC");
    run.localdec = localdec.empty() ? 2 : std::atoi(localdec.c_str());
    // Keeps the decimals to one digit: a missing key, 12 and -1 all end as 2, while 0 is accepted.
    if (run.localdec < 0 || run.localdec > 9) run.localdec = 2;
    const std::string base = nlp_key(run, "BASECURR");
    // Falls back on the nominal base currency, which therefore has to be read first.
    copy_text(run.basecurr, sizeof run.basecurr, base.empty() ? run.nlbasecurr : base);
    run.multi = nlp_key(run, "NLMULTI") == "YES";
    run.reptbal = nlp_key(run, "NLREPTBAL") == "YES";
    run.postzero = nlp_key(run, "NLPOSTZERO") == "YES";
    run.multfor = nlp_key(run, "NLMULTFOR") == "YES";
    copy_text(run.forcurr, sizeof run.forcurr, nlp_key(run, "NLFORCURR"));
    copy_text(run.suspact, sizeof run.suspact, nlp_key(run, "NLSUSPACT"));

    codestr_parse(nlp_key(run, "NLCODESTR").c_str(), run.code_lengths);
    codestr_parse(nlp_key(run, "NLACSTR").c_str(), run.ac_lengths);
    codestr_parse(nlp_key(run, "NLCCSTR").c_str(), run.cc_lengths);
    run.code_length = codeseg_length(run.code_lengths, NL_SEGMENTS);
    // A length of zero also means that post_run does not insist on the account file being open.
    run.cc_length = codeseg_length(run.cc_lengths, 4);
    run.ac_length = codeseg_length(run.ac_lengths, 4);

    run.switch_emu = using_da0659() != 0;
    run.switch_0838 = using_any_da0789_da0838() != 0;
    run.switch_suspense = using_da0304() != 0;
    run.switch_texts = using_project("DA0583", 0) != 0;
    run.switch_lists = using_da0651() != 0;
    // Without the list switch the mode is 0; with it, 2 when CONNLDISCR is "YES" and otherwise 1.
    run.balance_mode = run.switch_lists ? (nlp_key(run, "CONNLDISCR") == "YES" ? 2 : 1) : 0;
    // The vote ledger's balances include those of last year, which only
    // the row-by-row rewrite knows.
    if (run.vote_rules) run.balance_mode = 0;
}

// With the adjustment-period switch: a journal of the closed year's
// adjustment period ("B") posts to the year before NLYEAR.
void adjustment_year(nlp_run& run) {
    if (!using_da0829() || run.journal.empty() || !run.adjopen) return;
    // While the current period is still the last period, the year is left as configured.
    if (nlp_key(run, "NLPERIOD") == nlp_key(run, "LASTPERIOD")) return;
    const int h = FileOpen(NLJRN_FILE, 1);
    if (h < 0) return;
    nljrn_record record{};
    char key[32];
    std::snprintf(key, sizeof key, "%-10.10s", run.journal.c_str());
    nljrn_aread(h, key, 0, &record);
    if (errcode < 0 || record.year_indicator[0] != 'B') return;
    // Adding 99 modulo 100 steps back one year without going negative: 24 gives 123 and so 23, and
    // 00 gives 99. The two digits are then written over the first two characters of nlyear.
    const int year = (std::atoi(run.nlyear) + 99) % 100;
    run.nlyear[0] = static_cast<char>('0' + year / 10);
    run.nlyear[1] = static_cast<char>('0' + year % 10);
}

// Prints the caller's posting file line by line in block "distribution".
void distribution_print(nlp_run& run) {
    // The lines go into the run log, so this has to be called before log_close.
    if (!run.dist_print || !run.log_open) return;
    printtxt("dist_heading");
    nl_posting_reader reader;
    std::string message;
    // Uses a reader of its own on run.path, since run.reader may by now stand on the expanded
    // intercompany copy. A file that cannot be opened leaves just the heading.
    if (nlpf_open(&reader, run.path.c_str(), &message) != 0) return;
    const std::string future(1, run.header.year_indicator[0] ? run.header.year_indicator[0] : ' ');
    nl_posting_entry e;
    while (nlpf_next(&reader, &e, &message) == 1) {
        const std::string& t = e.detail_text;
        // Columns count from 1, so col(17, 10) takes the ten characters from index 16. The size
        // test matters on short lines, where substr would throw for a start beyond the end.
        auto col = [&t](size_t from, size_t width) {
            return from - 1 < t.size() ? t.substr(from - 1, width) : std::string();
        };
        printfld("distribution", "nlcode", col(1, 16), "journal_no", col(17, 10), "journal_date", col(27, 8),
                 "journal_desc", col(35, 20), "journal_value", nlp_trimmed(col(55, 20)), "journal_rept",
                 nlp_trimmed(col(120, 20)), "journal_tran", nlp_trimmed(col(100, 20)), "future_period", future, "origin",
                 col(94, 2), "period_to", col(96, 2), "period_from", col(98, 2));
    }
    nlpf_close(&reader, 0);
}

// Erases the records still marked "I" of the caller's journal: its header
// record and its continuation records "/001", "/002", ...
void journal_cleanup(const nlp_run& run) {
    if (run.journal.empty()) return;
    // The vote ledger's journal is opened by path for this call; the
    // catalogue keeps its own handle open.
    dbi_handle own;
    int h = -1;
    if (run.vote) {
        AOpen(nlp_table_path(run, "nljrn.m").c_str(), nullptr, 2, own.out(), 1, 0);
        h = own.get();
    } else {
        h = FileOpen(NLJRN_FILE, 2);
    }
    if (h < 0) return;
    row_lock_policy policy;
    policy.popup = "journal_locked";
    policy.popup_text = run.journal.c_str();
    policy.give_up = [&run] { nlp_log_error(fmsg("journal_locked", run.journal)); };
    // Reads the header as "J12" padded to ten characters, then the same padded number with "/001",
    // "/002" and so on. The first key that cannot be read ends the loop, so continuations after a
    // gap are not reached.
    for (int n = 0; n < 1000; ++n) {
        char key[32];
        if (n == 0)
            std::snprintf(key, sizeof key, "%-10.10s", run.journal.c_str());
        else
            std::snprintf(key, sizeof key, "%-10.10s/%03d", run.journal.c_str(), n);
        nljrn_record record{};
        const int status = wait_for_row_lock(
            [&] {
                nljrn_aread(h, key, 1, &record);
                return errcode;
            },
            policy);
        if (status < 0) break;
        // Records with another hold mark are left in place, but the loop still goes on to the next
        // continuation.
        if (record.hold[0] == 'I') FileErasex(NLJRN_FILE, -1, h, key, 1);
    }
    dbi_unlock(h, 0);
}

// Closes what the run holds and removes its files; the posting file and
// its copy stay when debugging or when keep_file is set.
void close_run(nlp_run& run, bool keep_file) {
    // Each resource is closed according to its own flag or path, which is reset afterwards, so
    // this can be called from whatever stage the run had reached.
    if (run.reader_open) {
        nlpf_close(&run.reader, 0);
        run.reader_open = false;
    }
    if (!keep_file && !run.path.empty()) {
        // The in-memory list of the caller's file goes with the run.
        int active = 0;
        // Without a slash find_last_of gives npos, and adding 1 wraps to 0, so the whole path is
        // the name: "work/abc" and "abc" both give "abc".
        const std::string name = run.path.substr(run.path.find_last_of('/') + 1);
        if (run.debug) {
            // A debugging run writes the list out first, because the removal below takes it away.
            ll_list* list = updlist_linked(POSTLIST_FIND, POSTLIST_BY_NAME, 0, nullptr, name.c_str(), &active);
            if (list) list_dump_to_file(list, nullptr, 0);
        }
        updlist_linked(POSTLIST_REMOVE, POSTLIST_BY_NAME, 0, nullptr, name.c_str(), &active);
    }
    if (run.context_open) {
        nl_close_files(&run.context);
        run.context_open = false;
    }
    run.intco.reset();
    // Closed before its table is dropped.
    run.work.reset();
    // An empty work_path means there is no table to drop.
    if (run.work_path[0]) {
        dbi_drop(run.work_path, 0, 0);
        run.work_path[0] = '\0';
    }
    run.nltran.reset();
    run.cencur.reset();
    if (!keep_file && !run.debug) {
        // An empty path skips the deletion. post_run relies on this when it clears run.path for a
        // file it must not remove.
        if (!run.path.empty()) file_remove(db_resolve_path(run.path));
        if (!run.expanded_path.empty()) file_remove(db_resolve_path(run.expanded_path));
    }
    // Only a vote run owns its system table handle. Setting sysdir to -1 makes later nlp_key calls
    // return an empty string, but journal_cleanup can still follow, as it uses the folder already
    // copied into run.nlfilesdd.
    if (run.own_sysdir.ok()) {
        run.own_sysdir.reset();
        run.sysdir = -1;
    }
    if (run.debug) {
        tclose(run.debug);
        run.debug = nullptr;
    }
}

// The refusal of a batch before its update: the message, the failure
// journal, the distribution print and the clean-up. -1.
int refuse_batch(nlp_run& run) {
    // failure_logged is set when the messages of the single lines are already in the log, so that
    // no general line is added to them.
    if (!run.failure_logged && !run.failure.empty()) nlp_log_error(failure_text(run));
    nlp_popup("nl_posting_failed");
    if (run.header.journal_on_failure[0] == 'Y') {
        char number[NLJRN_NUMBER_SIZE] = "";
        // For a vote run with a company the journal is made between two nl_hold_value calls. The
        // second comes before the result is tested, so it is made on success and failure alike.
        const bool hold = run.vote && run.vote_company[0];
        if (hold) nl_hold_value(run.vote_company, 1);
        const int made = nl_create_journal(run.path.c_str(), number);
        if (hold) nl_hold_value(nullptr, 2);
        // Both a result that is not negative and a filled number are needed to count as a journal
        // made.
        if (made >= 0 && number[0]) {
            copy_text(last_journal, sizeof last_journal, number);
            popup("journal_created", {number}, true);
            printfld("create_journal", "jrn_message", fmsg("journal_created", number));
            // A journal made from the batch takes the place of the distribution print.
            run.dist_print = false;
        } else {
            nlp_popup("cannot_create_jrn");
            printfld("create_journal", "jrn_message", fmsg("cannot_create_jrn"));
        }
    }
    // The order matters: the print needs the open log and the posting file, and close_run deletes
    // that file unless the run is debugging.
    distribution_print(run);
    log_close(run);
    close_run(run, false);
    if (run.multi) journal_cleanup(run);
    return -1;
}

// A refusal before the nominal tables were open: the posting file stays.
int refuse_early(nlp_run& run, bool log_line) {
    const std::string text = failure_text(run);
    nlp_popup(run.failure, run.failure_args);
    if (log_line) nlp_log_error(text);
    log_close(run);
    close_run(run, true);
    return -1;
}

// Opens the system table of the run: the vote-ledger company's for mode
// "V", else the current company's. false when it cannot be opened.
bool open_system_table(nlp_run& run) {
    if (run.vote) {
        if (!vote_company_fn) return false;
        // own_sysdir owns the handle and run.sysdir just borrows it, so close_run must clear both
        // together.
        run.own_sysdir.reset(vote_company_fn(run.vote_company));
        run.sysdir = run.own_sysdir.get();
        return run.sysdir >= 0;
    }
    run.sysdir = FileOpen(0, 1);
    return run.sysdir >= 0;
}

// Creates and opens the consolidation work table "nle<n>.t" in WORKDD.
bool open_work_table(nlp_run& run) {
    char name[24];
    std::snprintf(name, sizeof name, "nle%-5ld", uniqueno());
    // The number is padded to five places and then trimmed: 42 gives "nle42" with three blanks and
    // ends as "nle42.t".
    const std::string n = nlp_trimmed(name) + ".t";
    if (!buildpath(run.work_path, "WORKDD", n.c_str()) || !run.work_path[0]) return false;
    // The number is no other running process's: a table of its name is
    // what a run killed before its end left behind.
    dbi_drop(run.work_path, 0, 0);
    if (dbi_create(run.work_path, 0, sizeof(nlp_work_row), -1, 0, {{0, NLP_KEY_LENGTH}, {NLP_REFERENCE_AT, 10}}) !=
        0) {
        // Cleared so that close_run does not try to drop a table that was not created.
        run.work_path[0] = '\0';
        return false;
    }
    run.work.reset(dbi_open(run.work_path, 2, 0, 1));
    return run.work.ok();
}

// Expands the batch with its intercompany lines into "<WORKDD>epst<n>.t",
// which the run reads from then on. 0, or -1 with the failure set.
int expand_intercompany(nlp_run& run) {
    // A batch of origin "N" is not expanded. Its own company is the first segment of the first
    // line's code: with a segment length of 2, "01ABC" gives "01"; with no length set, up to 16
    // characters are taken.
    if (run.entry.line.origin[0] == 'N') {
        std::snprintf(run.own_company, sizeof run.own_company, "%s",
                      std::string(run.entry.line.nlcode, strnlen(run.entry.line.nlcode, sizeof run.entry.line.nlcode))
                          .substr(0, run.cc_lengths[0] > 0 ? run.cc_lengths[0] : 16)
                          .c_str());
        return 0;
    }
    char name[32];
    std::snprintf(name, sizeof name, "epst%ld.t", uniqueno());
    char path[256];
    if (!buildpath(path, "WORKDD", name) || !path[0]) return nlp_fail(run, "interco_post_err");
    FILE* out = topen(path, "w");
    if (!out) return nlp_fail(run, "interco_post_err");
    // Noted before anything is written, so that close_run also removes a copy left half done by a
    // failed expansion.
    run.expanded_path = path;
    nlpf_rewind(&run.reader);
    std::string message;
    const int done = intco_expand_file(&run.reader, out, &message, run.intco.get(), run.context.nlmast_handle,
                                       run.context.nlcode_handle, run.own_company);
    tclose(out);
    // Zero means failure here, unlike most calls in this run. Only "interco_err_cos" has arguments
    // to fetch for its text.
    if (done == 0) {
        std::vector<std::string> args;
        if (message == "interco_err_cos") args = {intco_message_arg(0), intco_message_arg(1)};
        return nlp_fail(run, message.empty() ? "interco_post_err" : message.c_str(), args);
    }
    nlpf_close(&run.reader, 0);
    std::string ignored;
    if (nlpf_open(&run.reader, path, &ignored) != 0) {
        // The reader was closed just above and did not open again, so the flag is cleared to keep
        // close_run from closing it twice.
        run.reader_open = false;
        return nlp_fail(run, "posting_file_missing", {path});
    }
    return 0;
}

}  // namespace

void nlp_log_error(const std::string& text) {
    gettime();
    printfld("err_line", "errmess", text, "failed_time", systime, "failed_date", sysdate);
}

void nlp_log_warning(const std::string& text) {
    gettime();
    printfld("warn_line", "warmess", text, "warn_time", systime, "warn_date", sysdate);
}

void nlp_popup(const std::string& key, const std::vector<std::string>& args) { popup(key, args, false); }

// Only records the reason, printing and showing nothing; the constant -1 lets a caller fail and
// return in one statement. A later call replaces the earlier reason.
int nlp_fail(nlp_run& run, const char* key, std::vector<std::string> args) {
    run.failure = key;
    run.failure_args = std::move(args);
    return -1;
}

std::string nlp_table_path(const nlp_run& run, const char* table) {
    // An ordinary run resolves the folder by its name, a vote run uses the folder read from its
    // own system table. There "/a/b" and "/a/b/" both give "/a/b/nltran.m" for that table, and an
    // unset folder gives an empty path.
    if (!run.vote) return buildpath("NLFILESDD", table);
    std::string path = run.nlfilesdd;
    if (path.empty()) return "";
    if (path.back() != '/') path += '/';
    return path + table;
}

std::string nlp_key(const nlp_run& run, const char* name) {
    // A closed system table, a failed read and a blank value all come back as an empty string, so
    // callers cannot tell them apart.
    if (run.sysdir < 0) return "";
    const errcode_kept kept;
    char value[32] = "";
    if (t_rdsys(run.sysdir, name, value, 0, 1) < 0) return "";
    return nlp_trimmed(value);
}

int nl_post_file(const char* path, const char* journal) { return nl_post_routine(path, journal, ""); }

namespace {

// Returns 0 once the update has gone through and -1 on every refusal. Mode and vote_rules are
// independent: mode "V" selects the company's tables, vote_rules the way balances are kept.
int post_run(const char* path, const char* journal, const char* mode, const char* module, bool vote_rules) {
    last_journal[0] = '\0';
    app_context_scope app(module, "posting_routine", 10);
    nlp_run run;
    run.vote_rules = vote_rules;
    run.path = path ? path : "";
    run.journal = nlp_trimmed(journal ? journal : "");
    run.vote = mode && mode[0] == 'V';

    const char* debug = std::getenv("DEBUG");
    if (debug && debug[0] == 'Y') run.debug = topen("NL.debug", "w");
    log_open(run);
    // Has to follow log_open, as the warning is a line of this log, and is cleared so that the
    // next run does not repeat it.
    if (!pending_warning.empty()) {
        nlp_log_warning(fmsg(pending_warning));
        pending_warning.clear();
    }

    if (!open_system_table(run)) {
        nlp_fail(run, run.vote ? "vote_ledger_not_available" : "nl_not_found");
        return refuse_early(run, true);
    }
    // Settings such as run.multi and the nominal folder have their values only from here on, so
    // nothing above may depend on them.
    read_configuration(run);

    // The posting file is one a program of the company wrote, in its folders
    // or its work folder: one named elsewhere is neither read nor removed.
    std::string inside;
    if (!clerk_path(db_resolve_path(run.path), {"WORKDD"}, inside)) {
        nlp_fail(run, "path_outside", {run.path});
        run.path.clear();  // not ours to delete
        refuse_early(run, true);
        journal_cleanup(run);
        return -1;
    }
    std::string message;
    if (nlpf_open(&run.reader, run.path.c_str(), &message) != 0) {
        nlp_fail(run, "posting_file_missing", {run.path});
        run.path.clear();  // nothing to delete
        refuse_early(run, true);
        journal_cleanup(run);
        return -1;
    }
    run.reader_open = true;
    // Kept as a copy because the reader may be closed and reopened on the expanded file, while
    // refuse_batch still needs the header of the caller's file.
    run.header = run.reader.header;

    // Has to come after read_configuration, which sets both adjopen and the year changed here.
    adjustment_year(run);
    const std::string base_name = run.path.substr(run.path.find_last_of('/') + 1);
    // rfind with position 0 tests for a prefix: "slnlP12" and "work/plnlP3" are not printed, while
    // "x_slnlP12" is.
    run.dist_print = !(run.path.rfind("slnlP", 0) == 0 || run.path.rfind("plnlP", 0) == 0 ||
                       base_name.rfind("slnlP", 0) == 0 || base_name.rfind("plnlP", 0) == 0);

    // The currency table is opened only where the currency pair tables are not in use.
    if (!using_currency_pair_tables()) {
        char cpath[256];
        buildpath(cpath, "CEFILESDD", "cencur.m");
        run.cencur.reset(dbi_open(cpath, 0, 0, 0));
        if (!run.cencur.ok()) {
            nlp_fail(run, "currency_file_error");
            return refuse_early(run, false);
        }
    }

    nl_open_files(run.sysdir, &run.context, 2);
    // Set before the handles are checked, so that close_run calls nl_close_files even when some
    // tables did not open.
    run.context_open = true;
    if (run.context.nlcode_handle < 0) {
        nlp_fail(run, "shcode_file_not_found");
        return refuse_early(run, false);
    }
    if (run.multi) {
        const std::string ipath = nlp_table_path(run, "nlintco.m");
        // An empty path gives -1 instead of an open attempt, and the check below then refuses the
        // run.
        run.intco.reset(!ipath.empty() ? dbi_open(ipath.c_str(), 0, 0, 0) : -1);
    }
    const bool with_cc = run.cc_length > 0;
    // The account file is required only when the cost segments have a length, the intercompany
    // file only with NLMULTI. If several are missing, the intercompany message is the one
    // reported.
    if (run.context.nlmast_handle < 0 || (with_cc && run.context.nlacc_handle < 0) ||
        (run.multi && !run.intco.ok())) {
        nlp_fail(run, run.multi && !run.intco.ok()
                          ? "intcom_file_err"
                          : (run.context.nlmast_handle < 0 ? "nl_not_found" : "acc_file_not_found"));
        nlp_popup(run.failure, run.failure_args);
        nlp_log_error(failure_text(run));
        distribution_print(run);
        log_close(run);
        close_run(run, false);
        if (run.multi) journal_cleanup(run);
        return -1;
    }

    if (!open_work_table(run)) {
        nlp_fail(run, "work_file_error");
        nlp_popup(run.failure, run.failure_args);
        run.failure_logged = false;
        return refuse_batch(run);
    }

    // A batch marked "A" can be posted only while NLADJOPEN is "YES".
    if (run.header.year_indicator[0] == 'A' && !run.adjopen) {
        nlp_fail(run, "cannot_post_adjm");
        nlp_popup("cannot_post_adjm");
        nlp_log_error(failure_text(run));
        log_close(run);
        close_run(run, false);
        if (run.multi) journal_cleanup(run);
        return -1;
    }

    // The validation context: no automatic creation, short-code access,
    // direct-posting check or pop-ups of its own.
    run.context.no_auto_create = 1;
    run.context.short_codes = 0;
    run.context.direct_check = 0;
    run.context.popups = 0;

    // The first posting tells the origin of the batch.
    nlpf_rewind(&run.reader);
    // Reads one entry ahead into run.entry, where expand_intercompany looks for the origin. The
    // rewind after it lets validation start from the first line again; a negative result refuses
    // the batch, and only a result of 1 leads to expansion.
    const int first = nlpf_next(&run.reader, &run.entry, &message);
    nlpf_rewind(&run.reader);
    if (first < 0) {
        nlp_fail(run, message.c_str());
        return refuse_batch(run);
    }
    if (run.multi && first == 1 && expand_intercompany(run) != 0) return refuse_batch(run);

    if (nlp_validate_pass(run) != 0) return refuse_batch(run);
    // The rounding line is validated with the others before the check for
    // failed codes, so that a rounding account that does not validate
    // refuses the batch.
    if (!run.code_failed && nlp_balance(run) != 0) return refuse_batch(run);
    // Bad codes are collected over the whole pass, so the log can name several before the batch is
    // refused.
    if (run.code_failed) {
        nlp_fail(run, "accounts_missing");
        run.failure_logged = true;  // the lines' own messages were printed
        return refuse_batch(run);
    }

    const std::string tpath = nlp_table_path(run, "nltran.m");
    // The transaction table is opened for the update only once validation and balancing have
    // passed.
    run.nltran.reset();
    if (!tpath.empty()) AOpen(tpath.c_str(), nullptr, 2, run.nltran.out(), 1, 0);
    if (!run.nltran.ok()) {
        nlp_fail(run, "nltran_not_found");
        nlp_popup("nltran_not_found");
        nlp_log_error(failure_text(run));
        distribution_print(run);
        log_close(run);
        close_run(run, false);
        if (run.multi) journal_cleanup(run);
        return -1;
    }
    // The update pass runs with the reader closed, so it cannot go back to the posting file
    // through it.
    nlpf_close(&run.reader, 0);
    run.reader_open = false;

    // A failure here does not go through refuse_batch, so no failure journal is made even if the
    // header asks for one.
    if (nlp_update_pass(run) != 0) {
        nlp_log_error(failure_text(run));
        nlp_popup("nl_posting_failed");
        distribution_print(run);
        log_close(run);
        close_run(run, false);
        if (run.multi) journal_cleanup(run);
        return -1;
    }

    // The log stays open through close_run, so the closing time can still be printed after the
    // clean-up.
    close_run(run, false);
    gettime();
    printfld("end_post", "time2", systime);
    log_close(run);
    return 0;
}

}  // namespace

// Passes false for the vote rules whatever the mode, so even a run in mode "V" keeps the balance
// mode its switches chose.
int nl_post_routine(const char* path, const char* journal, const char* mode) {
    return post_run(path, journal, mode, "nl", false);
}

// A null or empty module falls back on "nl". The vote rules force balance mode 0, the row-by-row
// rewrite.
int nl_post_vote_run(const char* path, const char* journal, const char* mode, const char* module) {
    return post_run(path, journal, mode, module && module[0] ? module : "nl", true);
}

// Holds a single message key for the next run of either kind: a second call replaces the first,
// and null withdraws it.
void nl_post_vote_warning(const char* key) { pending_warning = key ? key : ""; }

// Points into a static buffer that the next run empties, so a caller that needs the number longer
// must copy it.
const char* nl_post_last_journal() { return last_journal; }

// The function hands over a handle that the run then owns and closes. Passing null removes the
// hook, and runs in mode "V" are refused again.
void nl_set_vote_company(nl_vote_sysdir_fn fn) {
    hook_note("nl_set_vote_company", fn != nullptr);
    vote_company_fn = fn;
}
