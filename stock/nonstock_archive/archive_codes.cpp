// The archive codes of the non-stock archive: their entry, read, browses
// and display, the derivation of non-stock codes, the creation program and
// the archive link of stock record maintenance.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/screens/startup/programs.h"
#include "platform/base/dates.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/close_all.h"
#include "records/services/using.h"
#include "stock/nonstock_archive/nonstock_archive.h"
#include "tables/projects.h"
#include "tables/stock_nonstock_archive.h"

namespace {

constexpr int PROJECT_FILE = 339;  // prpj.m
constexpr int CODE = 20;
constexpr int STOCK_KEY = 22;

bool projects_flag = false;
std::string project_filter;

std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

void set_text(char* field, size_t size, std::string_view text) {
    std::snprintf(field, size, "%.*s", static_cast<int>(text.size()), text.data());
}

// The suffix format of non-stock codes: '#' a digit place, any other
// character itself.
struct suffix_format {
    std::string format;  // at most 9 characters
    std::string prefix;  // before the first '#'
    int width = 0;       // the first run of '#'
    std::string top;     // every '#' a '9'
};

suffix_format format_of() {
    suffix_format f;
    const char* v = syskey_get("STNSTKFMT", "00");
    f.format = std::string(rtrim(v ? v : "")).substr(0, 9);
    const size_t first = f.format.find('#');
    f.prefix = f.format.substr(0, first == std::string::npos ? f.format.size() : first);
    for (size_t i = first; i != std::string::npos && i < f.format.size() && f.format[i] == '#'; ++i) ++f.width;
    f.top = f.format;
    for (char& c : f.top)
        if (c == '#') c = '9';
    return f;
}

// A trimmed stock key: trailing blanks go, its first character never.
std::string trimmed_key(const char* code) {
    std::string c(field_text(code, STOCK_KEY));
    while (c.size() > 1 && (c.back() == ' ' || c.back() == '\0')) c.pop_back();
    return c;
}

// The first reference whose stock key is key, by key 2; true when found.
bool reference_of_stock(int handle, const std::string& stock_key, stnsref_row* row = nullptr) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-22.22s", stock_key.c_str());
    stnsref_row r{};
    const int kept = errcode;
    ARead(handle, DBI_EQUAL, key, 2, 0, nullptr, 0);
    const bool found = ARead(handle, DBI_NEXT, nullptr, 2, 0, &r, sizeof r) >= 0 &&
                       std::memcmp(r.stock_key, key, STOCK_KEY) == 0;
    errcode = kept;
    if (found && row) *row = r;
    return found;
}

int archive_filter(const char* row) {
    const auto* a = reinterpret_cast<const stnsarch_row*>(row);
    return text_of(a->project, CODE) == project_filter ? 1 : 0;
}

// Reads the archive code into record (no lock); true when found.
bool archive_by_code(stnsarch_row& record, const char* code) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-20.20s", code);
    stnsarch_row row{};
    const int kept = errcode;
    const bool found = FileRead(NS_ARCHIVE_FILE, 2, 'D', 1, key, 0, &row, 0) != 0;
    errcode = kept;
    if (found) record = row;
    return found;
}

}  // namespace

void ns_projects_read() { projects_flag = syskey_yes("PR_INSTAL", "10") != 0; }
bool ns_projects() { return projects_flag; }

int ns_get_archive(stnsarch_row& record, const char* form, bool offer_f1) {
    static char code[CODE + 1];
    useform(form);
    putfield(form, "archive_long_desc", "");
    set_text(code, sizeof code, text_of(record.archive, CODE));
    usefield(1, "archive", 0, code, "S20");
    if (offer_f1) {
        fkeys(fnkey_prompt({"1", "2", "9"}));
        allowkey({1, 2, 9, 0});
    } else {
        fkeys(fnkey_prompt({"2", "9"}));
        allowkey({2, 9, 0});
    }
    WRecordSourceLocation("NEWGET", "stkns", __LINE__);
    const int key = newget(1, 0);
    allowkey({0});
    if (key == 9 || key == 2) {
        std::memset(record.archive, 0, sizeof record.archive);
        set_text(record.archive, sizeof record.archive, rtrim(code));
    }
    return gotkey = key;
}

int ns_read_archive(stnsarch_row& record, int* is_new) {
    stnsarch_row copy = record;
    const bool blank = text_of(record.archive, CODE).empty();
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-20.20s", record.archive);
    FileUnlock(NS_ARCHIVE_FILE, 2);
    for (;;) {
        FileRead(NS_ARCHIVE_FILE, 2, blank ? 'N' : 'D', 1, key, 1, &copy, 0);
        const int status = errcode;
        if (status == LOCKED) {
            fpopmsg("record_locked", text_of(record.archive, CODE));
            record = stnsarch_row{};
            return -1;
        }
        if (blank && status == ENDFILE) {
            fpopmsg("end_of_file");
            // The next step starts again at the first code.
            char none[RECORD_KEY_MAX + 1] = {};
            std::snprintf(none, sizeof none, "%-20.20s", "");
            FileRead(NS_ARCHIVE_FILE, 2, 'D', 1, none, 0, nullptr, 0);
            record = stnsarch_row{};
            return -1;
        }
        if (blank && status == MISSING) continue;
        if (status == MISSING) {
            record = copy;  // a new code keeps what was typed
            return -1;
        }
        if (status < 0) {
            record = stnsarch_row{};
            return 0;
        }
        if (is_new) *is_new = 0;
        record = copy;
        return -1;
    }
}

int ns_archive_browse(stnsarch_row& record, const char* caller, const char* project) {
    const app_context_scope app("st", "nonstock_arch_create", 10);
    const bool with_stock = !(projects_flag && std::string(caller ? caller : "") == "stkns");
    std::vector<std::string_view> entries;
    if (with_stock) entries.push_back("stock_browse");
    entries.push_back("archive_browse");
    entries.push_back("project_browse");
    const int pick = pcselbrw_list(entries);
    const int index = pick - 2;
    if (index < 0 || index >= static_cast<int>(entries.size())) return 1;
    const std::string_view kind = entries[static_cast<size_t>(index)];
    const std::string only(project ? std::string(rtrim(project)) : std::string());
    char key[RECORD_KEY_MAX + 1] = {};
    int ended = 1;
    if (kind == "stock_browse") {
        const int h = FileOpen(NS_REF_FILE, 1);
        stnsref_row r{};
        BrFormat(1, fmsg("archive"), BR_TEXT, 43, 0, &r);
        BrFormat(2, fmsg("archive_date"), BR_TEXT, 9, 0, r.archive_date);
        BrTitle(fmsg("stock_browse"));
        ended = browse(2, h, key, STOCK_KEY, 2, &r, sizeof r);
        if (ended == 9) {
            char code[CODE + 1] = {};
            std::memcpy(code, r.archive, CODE);
            archive_by_code(record, code);
        }
        FileClose(NS_REF_FILE, 1);
        return ended;
    }
    const int h = FileOpen(NS_ARCHIVE_FILE, 2);
    stnsarch_row row = record;
    if (kind == "archive_browse") {
        int col = 1;
        BrFormat(col++, fmsg("archive"), BR_TEXT, 21, 0, row.archive);
        BrFormat(col++, fmsg("archive_desc"), BR_TEXT, 21, 0, row.description);
        BrFormat(col++, fmsg("archive_long_desc"), BR_TEXT, 41, 0, row.long_description);
        if (projects_flag) BrFormat(col++, fmsg("project"), BR_TEXT, 21, 0, row.project);
        if (!only.empty()) {
            project_filter = only;
            BrSelrec(archive_filter);
        }
        BrTitle(fmsg("archive_browse"));
        std::snprintf(key, sizeof key, "%.20s", record.archive);
        ended = browse(col - 1, h, key, CODE, 1, &row, sizeof row);
    } else {
        BrFormat(1, fmsg("project"), BR_TEXT, 21, 0, row.project);
        BrFormat(2, fmsg("archive"), BR_TEXT, 21, 0, row.archive);
        BrFormat(3, fmsg("archive_desc"), BR_TEXT, 21, 0, row.description);
        BrFormat(4, fmsg("archive_long_desc"), BR_TEXT, 41, 0, row.long_description);
        static char from[CODE + 1];
        if (!only.empty()) {
            set_text(from, sizeof from, only);
            brrange(from, from);
        }
        BrTitle(fmsg("project_browse"));
        std::snprintf(key, sizeof key, "%.20s", only.empty() ? record.project : only.c_str());
        ended = browse(4, h, key, CODE, 2, &row, sizeof row);
    }
    if (ended == 9) record = row;
    return ended;
}

int ns_put_archive_fields(const stnsarch_row& record, const char* form) {
    putfield(form, "archive", text_of(record.archive, CODE), "archive_long_desc", text_of(record.long_description, 40));
    return -1;
}

int ns_show_archive(const stnsarch_row& record, const char* form) {
    putfield(form, "archive", text_of(record.archive, CODE), "archive_desc", text_of(record.description, CODE));
    putfield(form, "archive_long_desc", text_of(record.long_description, 40));
    if (projects_flag) putfield(form, "project", text_of(record.project, CODE));
    return -1;
}

int ns_archive_in_use(const char* archive) {
    const int h = FileOpen(NS_REF_FILE, 1);
    if (h < 0) return -1;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-20.20s", archive);
    stnsref_row r{};
    const int kept = errcode;
    ARead(h, DBI_EQUAL, key, 1, 0, nullptr, 0);
    const bool used = ARead(h, DBI_NEXT, nullptr, 1, 0, &r, sizeof r) >= 0 && std::memcmp(r.archive, key, CODE) == 0;
    errcode = kept;
    return used ? 0 : -1;
}

int ns_code_parse(const char* code, std::string* base, int* number) {
    const suffix_format f = format_of();
    const std::string c = trimmed_key(code);
    const size_t n = f.format.size();
    bool matches = n > 0 && c.size() >= n;
    for (size_t i = 0; matches && i < n; ++i) {
        const char have = c[c.size() - n + i];
        matches = f.format[i] == '#' ? have >= '0' && have <= '9' : have == f.format[i];
    }
    if (!matches) {
        if (base) *base = c;
        if (number) *number = 0;
        const int h = FileOpen(NS_REF_FILE, 1);
        const bool named = h >= 0 && reference_of_stock(h, c);
        FileClose(NS_REF_FILE, 1);
        return named ? 3 : 1;
    }
    int value = 0;
    const std::string tail = c.substr(c.size() - n);
    for (size_t i = 0; i < n; ++i)
        if (f.format[i] == '#') value = value * 10 + (tail[i] - '0');
    if (base) *base = c.substr(0, c.size() - n);
    if (number) *number = value;
    return 2;
}

int ns_next_code(char* code, std::string* base_out, int* number_out) {
    std::string base;
    int number = 0;
    const int parsed = ns_code_parse(code, &base, &number);
    if (parsed == 1) {
        if (base_out) *base_out = base;
        if (number_out) *number_out = number;
        return 1;
    }
    const int result = parsed == 3 ? 4 : 2;
    const suffix_format f = format_of();
    const size_t room = f.format.size() < STOCK_KEY ? STOCK_KEY - f.format.size() : 0;
    if (base.size() > room) base.resize(room);
    const std::string top = base + f.top;
    const int h = FileOpen(NS_REF_FILE, 1);
    if (h < 0 || reference_of_stock(h, top)) {
        // Every number of the base is taken: the product keeps its code.
        FileClose(NS_REF_FILE, 1);
        return result;
    }
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-22.22s", top.c_str());
    stnsref_row before{};
    const int kept = errcode;
    ARead(h, DBI_EQUAL, key, 2, 0, nullptr, 0);
    const bool found = ARead(h, DBI_PREVIOUS, nullptr, 2, 0, &before, sizeof before) >= 0;
    errcode = kept;
    FileClose(NS_REF_FILE, 1);
    int highest = 0;
    if (found && std::memcmp(before.stock_key, base.data(), base.size()) == 0) {
        // The highest number in use of this base; a key of a longer base
        // that happens to begin with it does not count.
        std::string other;
        int n = 0;
        if (ns_code_parse(before.stock_key, &other, &n) == 2 && other == base) highest = n;
    }
    char digits[16];
    std::snprintf(digits, sizeof digits, "%0*d", f.width, highest + 1);
    const std::string made = base + f.prefix + digits;
    std::snprintf(code, STOCK_KEY + 1, "%-22.22s", made.c_str());
    if (base_out) *base_out = base;
    if (number_out) *number_out = highest + 1;
    return result;
}

// ---------------------------------------------------------------- creation

namespace {

void ns_project_browse(stnsarch_row& record) {
    const app_context_scope app("st", "nonstock_arch_create", 10);
    if (!projects_flag) {
        bell();
        return;
    }
    const int h = FileOpen(PROJECT_FILE, 3);
    prpj_row p{};
    BrFormat(1, fmsg("project"), BR_TEXT, 20, 0, p.prpjkey_string);
    BrFormat(2, fmsg("description"), BR_TEXT, 40, 0, p.description);
    BrTitle(fmsg("project_browse"));
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%.20s", record.project);
    if (h >= 0 && browse(2, h, key, CODE, 1, &p, sizeof p) == 9) {
        std::memset(record.project, 0, sizeof record.project);
        set_text(record.project, sizeof record.project, text_of(p.prpjkey_string, CODE));
    }
    FileClose(PROJECT_FILE, 3);
}

bool project_on_file(const char* project) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-20.20s", project);
    prpj_row p{};
    const int kept = errcode;
    FileRead(PROJECT_FILE, 1, 'D', 1, key, 0, &p, 0);
    const bool missing = errcode == MISSING;
    errcode = kept;
    return !missing;
}

int ns_archive_details(stnsarch_row& record, int is_new, const char* form) {
    if (is_new) {
        if (!FileWrite(NS_ARCHIVE_FILE, 2, &record, 0)) {
            fpopmsg("error_writing_arch", errcode);
            return -1;
        }
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%-20.20s", record.archive);
        if (!FileRead(NS_ARCHIVE_FILE, 2, 'D', 1, key, 1, &record, 0)) {
            fpopmsg("error_reading_code", errcode);
            return -1;
        }
    }
    static char desc[CODE + 1], long_desc[41], project[CODE + 1];
    set_text(desc, sizeof desc, text_of(record.description, CODE));
    set_text(long_desc, sizeof long_desc, text_of(record.long_description, 40));
    set_text(project, sizeof project, text_of(record.project, CODE));
    int key = 0;
    bool erased = false;
    for (;;) {
        useform(form);
        usefield(1, "archive_desc", 0, desc, "S20");
        usefield(2, "archive_long_desc", 0, long_desc, "S40");
        if (projects_flag) usefield(3, "project", 0, project, "S20");
        fkeys(fnkey_prompt({"1", "2", "5", "9"}));
        allowkey({1, 2, 5, 9, 0});
        WRecordSourceLocation("NEWGET", "stkns", __LINE__);
        key = newget(1, 0);
        allowkey({0});
        if (key == 9 || key == 2) {
            std::memset(record.description, 0, sizeof record.description);
            std::memset(record.long_description, 0, sizeof record.long_description);
            std::memset(record.project, 0, sizeof record.project);
            set_text(record.description, sizeof record.description, rtrim(desc));
            set_text(record.long_description, sizeof record.long_description, rtrim(long_desc));
            set_text(record.project, sizeof record.project, rtrim(project));
        }
        if (key == 1) break;
        if (key == 2) {
            ns_project_browse(record);
            set_text(project, sizeof project, text_of(record.project, CODE));
            continue;
        }
        if (key == 5) {
            if (ns_archive_in_use(record.archive) == 0) {
                fpopmsg("still_in_use", text_of(record.archive, CODE));
                continue;
            }
            if (!AConfirmErase(FileOpen(NS_ARCHIVE_FILE, 2), 0, 0)) continue;
            if (!FileErase(NS_ARCHIVE_FILE, 2)) {
                fpopmsg("error_eraseing_code", errcode);
                continue;
            }
            erased = true;
            break;
        }
        if (key == 9) {
            if (!projects_flag || rtrim(project).empty() || project_on_file(project)) break;
            fpopmsg("invalid_project", rtrim(project));
        }
    }
    if (!erased && key == 1 && is_new) {
        // A new code left without its details does not stay.
        if (!FileErase(NS_ARCHIVE_FILE, 2)) fpopmsg("error_eraseing_code", errcode);
    } else if (!erased && key == 9 && !FileRewrite(NS_ARCHIVE_FILE, 2, &record)) {
        fpopmsg("error_writing_arch", errcode);
    }
    FileUnlock(NS_ARCHIVE_FILE, 2);
    record = stnsarch_row{};
    ns_show_archive(record, form);
    putfield(form, "archive_desc", "", "project", "");
    FileClose(PROJECT_FILE, 1);
    return -1;
}

}  // namespace

int ns_archive_create(program_params) {
    setapp("st", "nonstock_arch_create", 10);
    if (getco("st", 0, 0) < 0) {
        pop_a(dbi_errmsg());
        finish(1);
    }
    blkscn();
    header("");
    if (!using_da0551_alias()) {
        fpopmsg("not_installed");
        finish(0);
    }
    openform("main");
    ns_projects_read();
    stnsarch_row record{};
    for (;;) {
        const int key = ns_get_archive(record, "main", true);
        if (key == 1) break;
        if (key == 2 && ns_archive_browse(record, "stkns", nullptr) == 1) continue;
        int is_new = -1;
        if (!ns_read_archive(record, &is_new)) {
            fpopmsg("error_reading_code", errcode);
            break;
        }
        ns_show_archive(record, "main");
        if (key == 9 && !text_of(record.archive, CODE).empty()) ns_archive_details(record, is_new, "main");
    }
    closform("main");
    FileUnlock(NS_ARCHIVE_FILE, 2);
    FileClose(NS_ARCHIVE_FILE, 2);
    close_all_tables();
    finish(0);
}

void ns_program_start(const char* application) {
    setapp("st", application, 10);
    if (getco("st", 0, 0) < 0) {
        pop_a(dbi_errmsg());
        finish(1);
    }
    blkscn();
    header("");
    if (!using_da0551_alias()) {
        fpopmsg("not_installed");
        finish(0);
    }
    openform("main");
    gettime();
    ns_projects_read();
}

void ns_code_loop(const char* browse_caller, void (*open)(const stnsarch_row& archive)) {
    stnsarch_row record{};
    for (;;) {
        const int key = ns_get_archive(record, "main", true);
        if (key == 1) break;
        if (key == 2 && ns_archive_browse(record, browse_caller, nullptr) == 1) continue;
        int is_new = -1;
        if (!ns_read_archive(record, &is_new)) {
            fpopmsg("error_reading_code", errcode);
            break;
        }
        if (is_new && !text_of(record.archive, CODE).empty()) {
            fpopmsg("no_new_records", text_of(record.archive, CODE));
            record = stnsarch_row{};
            continue;
        }
        ns_put_archive_fields(record, "main");
        if (key == 9 && !text_of(record.archive, CODE).empty()) open(record);
        FileUnlock(NS_ARCHIVE_FILE, 2);
        record = stnsarch_row{};
        putfield("main", "archive_long_desc", "");
    }
    closform("main");
}

// ---------------------------------------------------------------- the link

int st_ns_archived_key(const char* stock_key) {
    const int h = FileOpen(NS_REF_FILE, 1);
    const bool found = h >= 0 && reference_of_stock(h, std::string(field_text(stock_key, STOCK_KEY)));
    return found ? -1 : 0;
}

int st_ns_link_key(const char* stock_key, const char* project) {
    const app_context_scope app("st", "nonstock_arch_create", 10);
    stnsarch_row first{};
    char none[RECORD_KEY_MAX + 1] = {};
    const int kept = errcode;
    const bool any = FileRead(NS_ARCHIVE_FILE, 2, 'F', 1, none, 0, &first, 0) != 0;
    errcode = kept;
    if (!any) {
        fpopmsg("no_repository_data");
        return 0;
    }
    openform("nonstock_arch");
    ns_projects_read();
    const std::string wanted(project ? std::string(rtrim(project)) : std::string());
    stnsarch_row record{};
    for (;;) {
        int key = ns_get_archive(record, "nonstock_arch", false);
        if (key == 2) {
            if (ns_archive_browse(record, "stkns", wanted.empty() ? nullptr : wanted.c_str()) == 1) continue;
            key = 9;
        }
        if (text_of(record.archive, CODE).empty()) {
            fpopmsg("blank_archive");
            continue;
        }
        int is_new = -1;
        if (!ns_read_archive(record, &is_new)) {
            // Reported to the caller as not linked, so that the record is
            // known to stand outside the archive.
            fpopmsg("error_reading_code", errcode);
            FileClose(NS_REF_FILE, 2);
            closform("nonstock_arch");
            return 0;
        }
        if (is_new) {
            if (!text_of(record.archive, CODE).empty()) fpopmsg("no_new_records", text_of(record.archive, CODE));
            record = stnsarch_row{};
            continue;
        }
        ns_put_archive_fields(record, "nonstock_arch");
        if (projects_flag && !wanted.empty() && wanted != text_of(record.project, CODE)) {
            fpopmsg("project_mismatch", wanted, text_of(record.project, CODE));
            continue;
        }
        if (key == 9) break;
    }
    FileUnlock(NS_ARCHIVE_FILE, 2);
    stnsref_row ref{};
    std::memcpy(ref.archive, record.archive, CODE);
    std::snprintf(ref.stock_key, sizeof ref.stock_key, "%-22.22s", stock_key);
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-20.20s%-22.22s", record.archive, stock_key);
    stnsref_row existing{};
    int result = -1;
    const int kept2 = errcode;
    if (!FileRead(NS_REF_FILE, 2, 'D', 1, key, 0, &existing, 0) && !FileWrite(NS_REF_FILE, 2, &ref, 0)) {
        fpopmsg("error_writing_ref", errcode);
        result = 0;
    }
    errcode = kept2;
    FileClose(NS_REF_FILE, 2);
    closform("nonstock_arch");
    return result;
}
