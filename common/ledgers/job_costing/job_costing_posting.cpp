/*
 * Posts a work file of job costs to the job-costing tables in one transaction, so that its
 * accepted lines take effect together or not at all. jc_post compares the file's signature with
 * JCLASTFILE, loads the settings, opens the tables and hands each parsed line to post_line, which
 * writes the transaction rows and updates or creates the summary. A jc_run carries the settings,
 * the error count and the transaction type's values from line to line. The signature is stored in
 * the same transaction and the file removed after the commit, so a run cut short in between is
 * recognised the next time.
 */
#include "common/ledgers/job_costing/job_costing_posting.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "common/ledgers/ledger_services/vote_settings.h"
#include "platform/base/dates.h"
#include "platform/base/files.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/after_commit.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/print/runlog.h"
#include "platform/screen/appctx.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/system_keys.h"
#include "records/services/record_services.h"
#include "tables/job_costing.h"
#include "tables/line_codes.h"

namespace {

constexpr size_t LINE_MAX = 200;

// The result is exactly width characters, filled with blanks when the line ends early. Callers can
// therefore take [0] of a one-character field, and a number missing from a short line reads as 0.
std::string part(const std::string& line, size_t from, size_t width) {
    if (line.size() <= from) return std::string(width, ' ');
    std::string s = line.substr(from, width);
    s.resize(width, ' ');
    return s;
}

// Takes blanks off the right end only; leading blanks stay part of a code.
std::string trimmed(std::string_view s) { return std::string(rtrim(s)); }

// The settings of one run, from the company's system keys or, for the
// vote ledger, from the vote ledger's own.
struct jc_settings {
    // The defaults are those of a run that can post nothing: an empty directory makes jc_post fail
    // before it reads a line.
    bool vote = false;
    std::string default_job;
    std::string default_code;
    std::string directory;  // of the job-costing tables, with its "/"
    std::string work_directory;
    bool units = false;
    bool class_from_code = false;
};

// The value of a system key of the vote ledger's table (handle), else of
// the company's; "" when neither has it.
std::string key_value(int vote_keys, const char* name) {
    char value[64] = {};
    if (vote_keys >= 0) {
        // With a vote handle the answer is final: a key absent there gives "" and the company's
        // keys are not tried.
        if (t_rdsys(vote_keys, name, value, 0, 1) < 0) return "";
        return std::string(rtrim(value));
    }
    if (!syskey_copy(name, value)) return "";
    return std::string(rtrim(value));
}

// An empty value stays empty, so that a blank key is not turned into the root directory "/".
std::string as_directory(const std::string& value) {
    if (value.empty() || value.back() == '/') return value;
    return value + "/";
}

// The defaults for job and code come from the company's keys even in a vote run; the directories
// and switches come from the vote ledger's table. Mode "VP" picks JCVDEFEXP, and another mode
// beginning with 'V' picks JCVDEFREV.
jc_settings settings_of(const std::string& mode) {
    jc_settings s;
    s.vote = !mode.empty() && mode[0] == 'V';
    dbi_handle vote_keys(-1);
    if (s.vote) {
        char value[64] = {};
        char text[16];
        if (syskey_copy("JCVDEFJOB", value)) {
            std::snprintf(text, sizeof text, "%-10.10s", value);
            s.default_job = trimmed(text);
        }
        value[0] = '\0';
        if (syskey_copy(mode == "VP" ? "JCVDEFEXP" : "JCVDEFREV", value)) {
            std::string code;
            // Blanks are dropped and the code held to 10 characters, as post_line does with the
            // code of a line, so that both look alike as keys.
            for (const char* c = value; *c && code.size() < 10; ++c)
                if (*c != ' ') code += *c;
            s.default_code = code;
        }
        vote_keys.reset(jc_vl_sysdir_open(1));
    }
    const int keys = s.vote ? vote_keys.get() : -1;
    // Without this return the handle of -1 would make key_value read the company's keys for a vote
    // run.
    if (s.vote && keys < 0) return s;  // no vote ledger: no directory, nothing opens
    // A blank directory key names no directory: nothing is posted rather
    // than into the company's own directory.
    const std::string tables = key_value(keys, "JCFILESDD");
    const std::string work = key_value(keys, "WORKDD");
    // key_value serves here as the test for a blank key. The path itself is the raw value for the
    // vote ledger and comes from buildpath for the company.
    if (!tables.empty()) s.directory = as_directory(s.vote ? tables : buildpath("JCFILESDD", ""));
    if (!work.empty()) s.work_directory = as_directory(s.vote ? work : buildpath("WORKDD", ""));
    std::string units = key_value(keys, "JCUNIT");
    // JCUNIT is accepted in either case, "yes" or "YES"; SLJCEXP below has to be "YES" exactly.
    for (char& c : units) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    s.units = units == "YES";
    s.class_from_code = key_value(keys, "SLJCEXP") == "YES";
    return s;
}

// The run log of the posting, on "syslog_form".
template <class... A>
void log_section(const char* section, const A&... fields) {
    sysopen();
    useprint("syslog_form");
    printfld(section, fields...);
    endprint("syslog_form");
    sysclose();
}

// State that lasts for one file. The type fields are filled once, from the first accepted line,
// and then hold for the lines after it.
struct jc_run {
    jc_settings settings;
    int errors = 0;
    bool type_known = false;
    std::string type_code;
    char quantity_flag = ' ';
    char summary_class = ' ';
};

// The count decides whether jc_post shows "job_costing_err" at the end; it does not stop the run.
// One line can add several, as a completed job does with its three entries.
void log_error(jc_run& run, const std::string& text) {
    log_section("error", "type", fmsg("post_err", text));
    ++run.errors;
}

// A message of the run: a pop-up for the clerk, a run-log line for a run
// without one.
template <class... A>
void tell(const char* key, const A&... args) {
    if (user_present()) fpopmsg(key, args...);
    else runlog_write(fmsg(key, args...));
}

// A blank code or a table that is not open counts as not found, so in the vote ledger such a line
// goes on to the default code.
bool read_by_code(int handle, const std::string& code, void* row, int length) {
    if (handle < 0 || code.empty()) return false;
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%s", code.c_str());
    return dbi_read(handle, DBI_EQUAL, key, 1, 0, row, length) >= 0;
}

// The type's settings, from the first accepted line: JC and the type's
// character, characters 1-3 its code, 5 its quantity flag, 7 the class.
void type_settings(jc_run& run, char type, int vote_keys) {
    run.type_known = true;
    char name[8];
    std::snprintf(name, sizeof name, "JC%c", type == '\0' ? ' ' : type);
    std::string v = key_value(vote_keys, name);
    // Padded to 7 so that v[4] and v[6] exist for a short or missing key. A value "ABC Y S" gives
    // code ABC, quantity flag Y and class S.
    v.resize(7, ' ');
    run.type_code = trimmed(v.substr(0, 3));
    run.quantity_flag = v[4];
    run.summary_class = v[6];
}

// jc_post fills these by position, so the order here must match the order of its dbi_open calls.
struct tables {
    dbi_handle jobs, codes, summaries, periods, years;
};

// skipped lets the run go on with the next line, so it may be returned only while nothing of the
// line has been written. failed ends the run and aborts the transaction.
enum class line_result { posted, skipped, failed };

// Settles job, code and summary before the first write, so up to that point a line can be skipped
// without a trace in the tables. From the first dbi_write on, a problem has to be failed, because
// only the abort can take back what the line has written.
line_result post_line(jc_run& run, tables& t, const jc_work_line& line, int vote_keys) {
    const jc_settings& s = run.settings;
    jcmast_row job{};
    std::string job_code = trimmed(line.job);
    if (!read_by_code(t.jobs.get(), job_code, &job, sizeof job)) {
        if (s.vote && read_by_code(t.jobs.get(), s.default_job, &job, sizeof job)) {
            // From here on the default stands in for the line's own job: the summary key, the
            // transaction and the log use it. If the default is not on file either, the log names
            // the code from the line.
            job_code = s.default_job;
        } else {
            log_error(run, fmsg("job_code") + " " + job_code + " " + fmsg("not_found"));
            return line_result::skipped;
        }
    }
    // Blanks inside a code are typing slips: "E 1" is E1.
    std::string code;
    for (char c : line.expense)
        if (c != ' ' && code.size() < 10) code += c;
    jcexps_row expense{};
    if (!read_by_code(t.codes.get(), code, &expense, sizeof expense)) {
        if (s.vote && read_by_code(t.codes.get(), s.default_code, &expense, sizeof expense)) {
            code = s.default_code;
        } else {
            log_error(run, fmsg("ex_code") + " " + code + " " + fmsg("not_found"));
            return line_result::skipped;
        }
    }
    // Anything but blanks in this field counts as completed. The check comes after the defaults,
    // so it applies to a default job too.
    if (!trimmed(field_text(job.completed, sizeof job.completed)).empty()) {
        log_error(run, fmsg("job_code") + " " + job_code + " " + fmsg("marked_completed"));
        log_error(run, fmsg("ex_code") + " " + code);
        log_error(run, fmsg("emp_code") + " " + trimmed(line.employee));
        return line_result::skipped;
    }
    // Placed after the checks so that a rejected line does not fix the type for the file. A
    // summary that cannot be had can still skip the line after this.
    if (!run.type_known) type_settings(run, line.type, vote_keys);
    // Quantities need both switches, the ledger's JCUNIT and the type's flag; otherwise the
    // transaction shows a blank quantity and the summary's is left alone.
    const bool quantities = s.units && run.quantity_flag == 'Y';

    // The summary first, so that a line whose summary cannot be had leaves
    // nothing behind.
    char key[RECORD_KEY_MAX] = {};
    const std::string summary_key = [&] {
        char k[32];
        // Both parts are padded or cut to 10, so job "J1" with code "E1" gives a key of 20
        // characters with E1 starting at position 10.
        std::snprintf(k, sizeof k, "%-10.10s%-10.10s", job_code.c_str(), code.c_str());
        return std::string(k);
    }();
    std::snprintf(key, sizeof key, "%s", summary_key.c_str());
    jcsumm_row summary{};
    row_lock_policy policy;
    policy.popup = "summary_record";
    policy.popup_text = summary_key.c_str();
    policy.give_up = [&] { runlog_write(fmsg("summary_locked", trimmed(summary_key))); };
    const int found = wait_for_row_lock(t.summaries.get(), DBI_EQUAL, key, 1, &summary, sizeof summary, policy);
    // MISSING is no error here: it leads to a new summary row further down. Other negative results
    // give up the line before anything is written.
    if (found < 0 && found != MISSING) {
        if (found != LOCKED) tell("summary_record", trimmed(summary_key), found);
        log_error(run, fmsg(found == LOCKED ? "summary_locked" : "summary_record", trimmed(summary_key), found));
        return line_result::skipped;
    }

    jcpert_row tran{};
    field_set(tran.job, job_code);
    field_set(tran.expense, code);
    field_set(tran.employee, trimmed(line.employee));
    field_set(tran.narrative, trimmed(line.narrative));
    field_set(tran.type_code, run.type_code);
    field_set(tran.tran_date, trimmed(line.date));
    char quantity[32];
    // Right-aligned in 20 characters with 5 decimals, so 2.5 is stored as "2.50000" behind 13
    // blanks. Without quantities the field is 20 blanks, not a zero.
    if (quantities) std::snprintf(quantity, sizeof quantity, "%20.5f", line.quantity);
    else std::snprintf(quantity, sizeof quantity, "%20s", "");
    field_set(tran.quantity, quantity);
    field_set(tran.marker, " ");
    tran.value = line.value;
    // A value of 250 with a percentage of 15 gives 37.50.
    tran.percentage_value = pellround(line.value * expense.percentage / 100.0, 2);
    if (dbi_write(t.periods.get(), &tran, sizeof tran, 0) < 0) {
        log_error(run, fmsg("write_failed", "jcpert.m", errcode));
        return line_result::failed;
    }
    // The year table gets the same row as the period table, for jobs whose flag is Y or y.
    const char year_flag = job.year_transactions[0];
    if ((year_flag == 'Y' || year_flag == 'y') && dbi_write(t.years.get(), &tran, sizeof tran, 0) < 0) {
        log_error(run, fmsg("write_failed", "jcyert.m", errcode));
        return line_result::failed;
    }

    // The row was read under a lock, so adding to its totals cannot lose what another run posts to
    // the same summary in the meantime.
    if (found >= 0) {
        summary.total1 += line.value;
        summary.total2 += line.value;
        summary.total3 += line.value;
        if (quantities) summary.quantity += line.quantity;
        if (dbi_rewrt(t.summaries.get(), &summary, sizeof summary, 0) < 0) {
            log_error(run, fmsg("write_failed", "jcsumm.m", errcode));
            return line_result::failed;
        }
        dbi_unlock(t.summaries.get(), 0);
        return line_result::posted;
    }
    summary = jcsumm_row{};
    field_set(summary.job, job_code);
    field_set(summary.expense, code);
    // With SLJCEXP set to YES the class is the first character of the expense code's type,
    // otherwise the class of the transaction type; a zero byte becomes a blank.
    const char cls = s.class_from_code ? expense.type[0] : run.summary_class;
    field_set(summary.class_, std::string(1, cls == '\0' ? ' ' : cls));
    // A new summary starts with this line's value in all three totals, the same as adding the line
    // to an empty row.
    summary.total1 = summary.total2 = summary.total3 = line.value;
    summary.quantity = quantities ? line.quantity : 0;
    if (dbi_write(t.summaries.get(), &summary, sizeof summary, 0) < 0) {
        log_error(run, fmsg("write_failed", "jcsumm.m", errcode));
        return line_result::failed;
    }
    return line_result::posted;
}

// After the posting: the file goes, or with DEBUG stays for a look under
// a name of its own.
void file_done(const std::string& path, const std::string& work_directory) {
    const char* debug = std::getenv("DEBUG");
    if (debug && (debug[0] == 'Y' || debug[0] == 'y')) {
        char name[32];
        // The remainder keeps the number to five digits: 1234567 becomes "jc34567.db" and 42
        // becomes "jc00042.db".
        std::snprintf(name, sizeof name, "jc%05d.db", static_cast<int>(uniqueno() % 100000));
        file_rename(path, work_directory + name);
        return;
    }
    file_remove(path);
}

// The name and a hash of the contents of a work file: what JCLASTFILE
// remembers of the last file posted, so that a run that ended between its
// commit and the deletion of the file does not post the file again.
std::string file_signature(const std::string& path) {
    // Opens the file a second time, so the handle in jc_post stays at the first line. An
    // unreadable file gives "", which jc_post does not take for a match even when JCLASTFILE is
    // blank.
    std::FILE* f = file_open(path, "rb");
    if (!f) return "";
    const std::string name = std::filesystem::path(path).filename().string();
    unsigned long long h = 1469598103934665603ULL;
    // The newline marks where the name ends, so that "ab" holding "c" and "a" holding "bc" do not
    // feed the same bytes into the hash.
    for (char c : name + '\n') {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ULL;
    }
    for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ULL;
    }
    std::fclose(f);
    char out[32];
    // At most 12 characters of the name and 16 hex digits, 28 in all, which fits the buffer. The
    // hash covers the full name, so names that differ after the twelfth character still count.
    std::snprintf(out, sizeof out, "%-.12s%016llx", name.c_str(), h);
    return out;
}

}  // namespace

// The fields fill columns 0 to 108 without gaps; what lies beyond is ignored, and a line that ends
// early yields blanks and zeros.
jc_work_line jc_work_line_parse(const std::string& text) {
    const std::string line = text.substr(0, std::min(text.size(), LINE_MAX));
    jc_work_line l;
    l.job = part(line, 0, 10);
    l.expense = part(line, 10, 10);
    l.date = part(line, 20, 8);
    l.narrative = part(line, 28, 20);
    l.type = part(line, 48, 1)[0];
    // atof gives 0 for blanks or text that is no number, so a malformed amount is posted as 0 and
    // not rejected.
    l.quantity = std::atof(part(line, 49, 20).c_str());
    l.value = std::atof(part(line, 69, 20).c_str());
    l.reference = part(line, 89, 10);
    l.employee = part(line, 99, 10);
    return l;
}

int jc_vl_sysdir_open(int mode) { return vl_sysdir_open(mode); }

int jc_post_sales(const char* path) { return jc_post(path, ""); }

// A null path is treated like a file that is not found, and a null mode like the sales mode. The
// three branches are file not readable, file already posted and normal posting; all of them end in
// the closing log entry and the notice about errors.
int jc_post(const char* path_in, const char* mode_in) {
    const app_context_scope app("jc", "post", 10);
    const std::string path = path_in ? path_in : "";
    const std::string mode = mode_in ? mode_in : "";
    jc_run run;
    std::FILE* file = path.empty() ? nullptr : file_open(path, "r");
    int result = 0;
    if (!file) {
        // The path comes last: a long one is cut at the log's width, and
        // what went wrong must still show.
        log_error(run, fmsg("jc_file") + " " + fmsg("not_found") + ": " + path);
        result = -1;
    } else if (const std::string signature = file_signature(path);
               !signature.empty() && signature == syskey_value("JCLASTFILE")) {
        // Posted by a run that ended before it could delete the file.
        std::fclose(file);
        gettime();
        log_section("head_sys", "date", sysdate, "time", systime);
        log_section("already_posted", "file", path);
        // The settings are not loaded in this branch, so the work directory comes from the
        // company's WORKDD. Nothing is posted and the result stays 0.
        file_done(path, as_directory(buildpath("WORKDD", "")));
    } else {
        gettime();
        log_section("head_sys", "date", sysdate, "time", systime);
        log_section("detail", "file", path);
        run.settings = settings_of(mode);
        // Kept open for the whole run because type_settings reads from it at the first accepted
        // line; settings_of used a handle of its own. For sales it is -1, which sends key_value to
        // the company's keys.
        const dbi_handle vote_keys(run.settings.vote ? jc_vl_sysdir_open(1) : -1);
        const std::string& dir = run.settings.directory;
        tables t{dbi_handle(dbi_open((dir + "jcmast.m").c_str(), 0, 0, 0)),
                 dbi_handle(dbi_open((dir + "jcexps.m").c_str(), 0, 0, 0)),
                 dbi_handle(dbi_open((dir + "jcsumm.m").c_str(), 0, 0, 1)),
                 dbi_handle(dbi_open((dir + "jcpert.m").c_str(), 0, 0, 1)),
                 dbi_handle(dbi_open((dir + "jcyert.m").c_str(), 0, 0, 1))};
        // Declared after the table handles, so it is destroyed before they are.
        dbi_transaction posting;
        // The tables that are written to must be open before a line is read. Jobs and codes are
        // not tested here: without them read_by_code finds nothing and the lines are skipped.
        bool failed = posting.status() < 0 || dir.empty() || t.summaries.get() < 0 || t.periods.get() < 0 ||
                      t.years.get() < 0;
        if (failed) log_error(run, fmsg("write_failed", dir.empty() ? "JCFILESDD" : dir, errcode));
        // Room for 200 characters, the newline and the terminator. A last line without a newline
        // is posted too: the search for its end meets EOF at once.
        char buffer[LINE_MAX + 2];
        while (!failed && std::fgets(buffer, sizeof buffer, file)) {
            std::string text(buffer);
            const bool whole = !text.empty() && text.back() == '\n';
            if (whole) text.pop_back();
            // The rest of an overlong line is not a line of its own.
            if (!whole)
                for (int c = std::fgetc(file); c != EOF && c != '\n'; c = std::fgetc(file)) {
                }
            if (trimmed(text).empty()) continue;
            if (post_line(run, t, jc_work_line_parse(text), vote_keys.get()) == line_result::failed) failed = true;
        }
        // Closed here so that the file is no longer open when file_done removes or renames it.
        std::fclose(file);
        // The memory of the file is committed with its lines (a company
        // without the key posts all the same, without it).
        if (!failed && syskey_exists("JCLASTFILE") && !syskey_set("JCLASTFILE", signature.c_str())) {
            log_error(run, fmsg("write_failed", "JCLASTFILE", errcode));
            failed = true;
        }
        if (failed) {
            // A failed line may already have its period row written; the abort takes that back
            // along with the lines before it and a new JCLASTFILE.
            posting.abort();
            result = -1;
        } else if (posting.commit() < 0) {
            log_error(run, fmsg("write_failed", path, errcode));
            result = -1;
        } else {
            const std::string work = run.settings.work_directory;
            // Path and directory are captured by value, since within a caller's transaction the
            // action may run after jc_post has returned.
            dbi_after_commit([path, work] { file_done(path, work); });
        }
    }
    gettime();
    log_section("end_sys", "date1", sysdate, "time1", systime);
    // Also shown when the result is 0, because lines that were skipped count as errors.
    if (run.errors > 0) tell("job_costing_err");
    return result;
}
