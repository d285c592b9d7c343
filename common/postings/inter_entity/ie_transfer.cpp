/*
 * Looks after the inbound files of inter-entity transfers, the numbering of new journals and the
 * start of the error report. Sub-directories and file names must pass as plain names before a path
 * is built from them; ie_ascii_file_pick shows the list that ie_ascii_file_list collects.
 * ie_journal_number draws numbers through take_number until one is in neither the journals nor the
 * register, then enters it in the register. ie_error_report checks the form of each value and
 * hands them to the runtime as separate arguments.
 */
#include "common/postings/inter_entity/ie_transfer.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/journals/journal_numbers.h"
#include "platform/base/find_files.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/report/link.h"
#include "platform/screen/appctx.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/sequence_keys.h"
#include "records/catalogue/system_keys.h"
#include "records/lists/linked_list.h"
#include "records/lists/list_browse.h"

namespace {

constexpr int JOURNAL_FILE = 205;   // nljrn.m
constexpr int REGISTER_FILE = 247;  // nljreg.m
// Width of a number as drawn from the sequences; the journal tables hold it padded to ten
// characters.
constexpr int JOURNAL_WIDTH = 9;

// A blank sub-directory, or a plain name.
bool plain_or_blank(const std::string& text) { return text.empty() || plain_file_name(text, 64); }

std::string stripped(const char* text) { return std::string(trim(text ? text : "")); }

// The inbound directory with the sub-directory, or "" when the
// sub-directory is not a plain name.
std::string in_dir(const std::string& subdir) {
    if (!plain_or_blank(subdir)) return "";
    std::string dir(trim(syskey_value("IEINDD")));
    if (!subdir.empty()) {
        if (!dir.empty() && dir.back() != '/') dir += '/';
        dir += subdir;
    }
    // With neither a configured directory nor a sub-directory the search runs in the current
    // directory.
    return dir.empty() ? "." : dir;
}

// Empty text passes, so callers must fix the length themselves, as date_word does with its size
// test.
bool digits(std::string_view text) {
    for (const char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// dd/mm/yyyy with a day and a month in range.
bool date_word(const std::string& date) {
    // The size is tested first, which keeps the indexes and the substr calls below within the
    // text. "1/2/2024" fails here because day and month need two digits.
    if (date.size() != 10 || date[2] != '/' || date[5] != '/') return false;
    const std::string_view d(date);
    if (!digits(d.substr(0, 2)) || !digits(d.substr(3, 2)) || !digits(d.substr(6, 4))) return false;
    const int day = std::atoi(date.substr(0, 2).c_str()), month = std::atoi(date.substr(3, 2).c_str());
    return day >= 1 && day <= 31 && month >= 1 && month <= 12;
}

// Blank passes and leaves that end of the transaction range open to the report; otherwise up to
// ten letters or digits.
bool tran_word(const std::string& tran) {
    if (tran.size() > 10) return false;
    for (const char c : tran)
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

// Unlike tran_word this refuses blank text, as a report type must be given.
bool plain_word(const std::string& word) {
    if (word.empty() || word.size() > 31) return false;
    for (const char c : word)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

// Keeps the sequence pop-ups off and the two tables closed on every way
// out of the journal numbering.
struct numbering_scope {
    // Must be built before the tables are opened: its destructor then covers each return of
    // ie_journal_number, which therefore closes nothing itself.
    int slot_journals, slot_register;
    int kept;
    numbering_scope(int journals, int reg) : slot_journals(journals), slot_register(reg) {
        // The first call fetches the present setting and the second switches the messages off; the
        // destructor puts the fetched value back rather than simply switching them on.
        kept = seqkey_msgs(0, 0);
        seqkey_msgs(1, 0);
    }
    ~numbering_scope() {
        FileClosex(REGISTER_FILE, slot_register);
        FileClosex(JOURNAL_FILE, slot_journals);
        seqkey_msgs(1, kept);
    }
    numbering_scope(const numbering_scope&) = delete;
    numbering_scope& operator=(const numbering_scope&) = delete;
};

// The next number of the series to try: the inter-entity series, the
// period's or the journals' own.
bool take_number(char* buffer, int period, int use_ie_series) {
    // A series that yields no number falls through to the next one, so asking for the inter-entity
    // series does not guarantee a number from it.
    if (use_ie_series && seqkey_next_fmt("NLLASTJNIE", "NLFORMJNIE", buffer, JOURNAL_WIDTH)) return true;
    char last[16], format[16];
    // Period 3 gives the keys NLLASTJN03 and NLFORMJN03. The existence test below lets a period
    // without its own series go straight to NLLASTJRN.
    std::snprintf(last, sizeof last, "NLLASTJN%02d", period);
    std::snprintf(format, sizeof format, "NLFORMJN%02d", period);
    if (syskey_exists(last) && seqkey_next_fmt(last, format, buffer, JOURNAL_WIDTH)) return true;
    return seqkey_next("NLLASTJRN", buffer, JOURNAL_WIDTH) != 0;
}

}  // namespace

const char* ie_in_path(const char* subdir, const char* name) {
    // The pointer returned refers to this one string, so the next call overwrites it; a caller who
    // needs the path longer must copy it. A refused name gives "".
    static std::string path;
    const std::string sub = stripped(subdir), file = stripped(name);
    path.clear();
    if (!plain_or_blank(sub) || !plain_file_name(file, 64)) return path.c_str();
    std::string dir(trim(syskey_value("IEINDD")));
    path = dir + sub + "/" + file;
    path = std::string(trim(path));
    return path.c_str();
}

int ie_ascii_file_list(ll_list* list, const char* subdir) {
    // Reads the state of the list passed in, so the caller must hand over a zeroed or a properly
    // created list. It is created again even when the sub-directory is refused, and the caller has
    // to destroy it.
    if (list->state == LL_CREATED) ll_destroy(list);
    *list = ll_list{};
    list->data_size = IE_FILE_NAME_MAX + 1;
    list->dup_mode = 'U';
    list->key_count = 1;
    list->key_length[0] = IE_FILE_NAME_MAX;
    ll_create(list);
    const std::string sub = stripped(subdir);
    if (!plain_or_blank(sub)) {
        app_context_scope app("ie", "ie_exp_val_ascii", 0);
        fpopmsg("ie_ascii_format_err", sub);
        return 0;
    }
    std::vector<std::string> names;
    findfiles(in_dir(sub), "*.IUF", names);
    int count = 0;
    for (const std::string& name : names) {
        // Longer names are left out rather than cut, as a cut name would no longer match the file
        // on disk.
        if (name.size() > static_cast<size_t>(IE_FILE_NAME_MAX)) continue;
        char entry[IE_FILE_NAME_MAX + 1] = {};
        // Padded with blanks to the key's full width; ie_ascii_file_pick pads the current name in
        // the same way.
        std::snprintf(entry, sizeof entry, "%-17.17s", name.c_str());
        // Counts only the entries the list accepted, so the result can be lower than the number of
        // files found.
        if (ll_write_quiet(list, entry)) ++count;
    }
    return count;
}

int ie_ascii_file_pick(char* name, const char* subdir) {
    app_context_scope app("ie", "ascii_file_browse", 0);
    ll_list list{};
    const int count = ie_ascii_file_list(&list, subdir);
    if (count == 0) {
        fpopmsg("no_files_found");
    } else {
        char row[IE_FILE_NAME_MAX + 1] = {};
        std::snprintf(row, sizeof row, "%-17.17s", name ? name : "");
        lb_browse b;
        lb_init(&b, &list, row, "ascii_file_br_form", "name");
        lb_column(&b, row, "name");
        // Only a return of 9 from the browse changes name; after any other exit it keeps its old
        // value. The buffer needs IE_FILE_NAME_MAX + 1 bytes. The return value is the number of
        // files listed, not whether one was picked.
        if (lb_run(&b) == 9 && name)
            std::snprintf(name, IE_FILE_NAME_MAX + 1, "%s", std::string(rtrim(row)).c_str());
    }
    if (list.state == LL_CREATED) ll_destroy(&list);
    return count;
}

int ie_ascii_name_valid(const char* name, int show) {
    app_context_scope app("ie", "ie_exp_val_ascii", 0);
    const std::string text(rtrim(name ? name : ""));
    // The first dot counts: "AB.IUF" passes, while "AB.1.IUF" has the suffix "1.IUF" and is
    // refused. A name that begins with a dot is refused as well.
    const size_t dot = text.find('.');
    if (dot == std::string::npos || dot == 0 || !plain_file_name(text, IE_FILE_NAME_MAX)) {
        if (show) fpopmsg("ie_ascii_format_err", text);
        return 0;
    }
    const std::string suffix = text.substr(dot + 1);
    // Wholly upper or wholly lower case only; "Iuf" fails.
    if (suffix != "IUF" && suffix != "iuf") {
        if (show) fpopmsg("ie_ascii_suffix_err", text);
        return 0;
    }
    return -1;
}

int ie_journal_number(char* number, int period, int use_ie_series, int generated, int slot_journals,
                      int slot_register) {
    // Comes before the opens so that a failed open also restores the message setting.
    numbering_scope scope(slot_journals, slot_register);
    const int journals = FileOpenx(JOURNAL_FILE, slot_journals, FileSlotMode(slot_journals));
    const int reg = FileOpenx(REGISTER_FILE, slot_register, 1);  // written: the number taken
    if (journals < 0 || reg < 0) return 0;
    // Every number of the series may stand in the journals or the
    // register; a whole cycle without a free one gives up.
    for (int tries = 0; tries < 1000000; ++tries) {
        char taken[JOURNAL_WIDTH + 2] = {};
        // Each try uses up a number of the sequence, including those found occupied, so the next
        // try moves on to the following number.
        if (!take_number(taken, period, use_ie_series)) return 0;
        char candidate[NLJRN_NUMBER_SIZE] = {};
        // The nine characters drawn are padded to ten, the form in which the number is looked up,
        // registered and returned.
        std::snprintf(candidate, sizeof candidate, "%-10.10s", taken);
        char key[RECORD_KEY_MAX] = {};
        std::snprintf(key, sizeof key, "%-14.14s", candidate);
        const bool in_journals = HandleFileFindKey(JOURNAL_FILE, journals, 'D', 1, key) && errcode >= 0;
        // Both places must be free of it: a number can stand in the register without a journal on
        // file.
        if (in_journals || nl_jrn_exists(candidate, reg)) continue;
        // The caller's buffer is written only here, so it is unchanged when 0 is returned.
        std::snprintf(number, NLJRN_NUMBER_SIZE, "%s", candidate);
        // Registered while the register is still open in this scope; 'G' marks a generated
        // journal, 'U' any other.
        nl_jrn_register_set(candidate, reg, generated ? 'G' : 'U');
        return -1;
    }
    return 0;
}

int ie_error_report(const char* report_type, const char* start_tran, const char* end_tran,
                    const char* start_date, const char* end_date, const char* background) {
    const std::string type = stripped(report_type), from = stripped(start_tran), to = stripped(end_tran);
    std::string first = stripped(start_date), last = stripped(end_date);
    const std::string bg = stripped(background);
    // A blank date opens its end of the range, and the default has the same dd/mm/yyyy form, so it
    // passes the check below.
    if (first.empty()) first = "31/12/1899";
    if (last.empty()) last = "31/12/2199";
    // Each value is one argument of the runtime: a value that is not what
    // it claims to be starts nothing.
    if (!plain_word(type) || !tran_word(from) || !tran_word(to) || !date_word(first) || !date_word(last) ||
        (bg != "Y" && bg != "N"))
        return 0;
    const char* home = std::getenv("DEDEZOZED");
    if (!home) home = std::getenv("MORPHANE");
    const std::string definition = std::string(home ? home : "") + "/master/rw/rwieencm";
    // One element for each argument, so a value stays whole behind its "name=" and is not split
    // again.
    const std::vector<std::string> argv = {"qmx",
                                           "-n",
                                           "-x",
                                           "-i",
                                           definition,
                                           "-m",
                                           "ie",
                                           "-a",
                                           "ie_error_report",
                                           "ie_error_report",
                                           "report_type=" + type,
                                           "start_tran_range=" + from,
                                           "end_tran_range=" + to,
                                           "start_date_range=" + first,
                                           "end_date_range=" + last,
                                           "background=" + bg};
    // Only a negative result of t_link counts as failure. 0 is also returned for a refused value,
    // so the caller cannot tell the two apart.
    return t_link(argv, 0) < 0 ? 0 : 1;
}
