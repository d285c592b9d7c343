/*
 * Turns a company code and a table name or directory key into a path, and opens tables of other
 * companies through it. co_path_full is the centre: it fills a cache with the company's directory
 * and module keys, and co_table_path and co_dirkey_value then answer from that cache, so they
 * speak of the company resolved last. co_open_table builds on it, and the module and key lookups
 * open the company's sysdir.m to read settings. Several functions return text in static storage or
 * read into the shared syrec, so results must be used or copied before the next such call.
 */
#include "records/catalogue/company_paths.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/browse.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"

namespace {

constexpr int kWorkdir = 25;  // workdir.m
// Eight characters of code and the NUL; buffers handed in for a code must have this size.
constexpr int kCodeWidth = 9;

// The module directory keys read at once for a company, by the first two
// letters of the table names they serve.
constexpr const char* kModuleKeys[][2] = {
    {"nl", "NLFILESDD"}, {"pl", "PLFILESDD"}, {"sl", "SLFILESDD"}, {"ce", "CEFILESDD"},
    {"po", "POFILESDD"}, {"op", "OPFILESDD"}, {"st", "STFILESDD"}, {"bm", "BMFILESDD"},
};

// The last company resolved: its code, directory and directory keys.
struct company_cache {
    std::string code;
    std::string path;
    // Holds "" for a key the company lacks, so that it is not read again.
    std::map<std::string, std::string> keys;
};

company_cache& cache() {
    static company_cache c;
    return c;
}

// Only -1 asks for pop-ups; with any other value the functions fail silently.
bool asked(int messages) { return messages == -1; }

// Reads the named keys of the sysdir.m of a company directory; a key the
// company lacks reads as "".
void read_keys(const std::string& path, const std::vector<std::string>& names, std::map<std::string, std::string>& into) {
    dbi_handle sysdir;
    // When sysdir.m does not open, the loop still runs and enters each name as "".
    const bool opened = co_sysdir_open(path.c_str(), sysdir.out(), 0);
    for (const std::string& name : names) {
        char value[32] = "";
        if (opened && t_rdsys(sysdir.get(), name.c_str(), value, 0, 1) < 0) value[0] = '\0';
        into[name] = value;
    }
}

// Makes code (not blank) the cached company. False when it does not exist:
// the cache then stays as it was.
bool load_company(const std::string& code) {
    company_cache& c = cache();
    // The same code is answered from the cache, so directory keys changed in sysdir.m meanwhile
    // are seen only after another company has been loaded.
    if (code == c.code) return true;
    char path[512] = "";
    char found[kCodeWidth] = "";
    // Looked up into locals first; the cache is touched only once the company is known to exist.
    if (CompanyDetails(code.c_str(), path, sizeof path, 0, found, nullptr) < 0) return false;
    c.code = code;
    c.path = path;
    // Keys of the previous company must go, or its directories would be used for this one.
    c.keys.clear();
    std::vector<std::string> names;
    for (const auto& k : kModuleKeys) names.emplace_back(k[1]);
    read_keys(c.path, names, c.keys);
    return true;
}

// A table name the runtime may be given: letters, digits, '-', '_' and at
// most one '.'.
bool plain_table_name(std::string_view name) {
    if (name.empty()) return false;
    int dots = 0;
    for (char ch : name) {
        // std::isalnum is undefined for negative values, which a plain char above 127 can have.
        const unsigned char u = static_cast<unsigned char>(ch);
        if (ch == '.') ++dots;
        else if (!std::isalnum(u) && ch != '-' && ch != '_') return false;
    }
    // "rbihist.m" passes; "a.b.c" has two dots and fails, and "../x" already fails at its slash.
    return dots <= 1;
}

std::string join_dir(std::string_view dir, std::string_view name) {
    std::string out(dir);
    // An empty directory adds no slash: the name stays relative and is later resolved in the
    // company's own directory.
    if (!out.empty() && out.back() != '/') out += '/';
    out += name;
    return out;
}

// The company record's directory as the runtime reaches it: its path
// (relative paths from the root of the companies), behind the node name
// for a company on another machine.
std::string record_directory(const char* record) {
    char dir[512];
    const std::string root = vestra_root();
    evalpath(dir, sizeof dir, root.c_str(), std::string(rtrim(field_text(record + 10, 44))).c_str());
    const std::string_view node = rtrim(field_text(record + 290, 30));
    // A node "alpha" and the directory "/data/x" give "alpha:/data/x".
    return node.empty() ? std::string(dir) : std::string(node) + ":" + dir;
}

bool lists_module(const char* record, std::string_view module) {
    char list[161];
    GetModules(record, list, sizeof list);
    // The list is a run of two-letter codes without separators, so it is walked in steps of two:
    // "nlpl" holds nl and pl but not lp. module must have at least two characters.
    for (size_t i = 0; i + 1 < sizeof list && list[i] && list[i + 1]; i += 2)
        if (list[i] == module[0] && list[i + 1] == module[1]) return true;
    return false;
}

std::string lower2(const char* module) {
    // Null becomes "" and longer names are cut to two letters; co_module_installed refuses a
    // result that is not two long.
    std::string m(field_text(module ? module : "", 2));
    for (char& ch : m) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return m;
}

int open_module_table(const char* company, const char* table, int messages, int (*installed)(const char*),
                      const char* invalid_key) {
    int handle = -1;
    char record[WORKDIR_ROW];
    // An unknown company and a company without the module end in the same message; the table is
    // opened only when both tests pass.
    if (ReadComp(company, record) >= 0 && installed(record)) {
        co_open_table(company, nullptr, table, 0, &handle, 0, 0);
        if (errcode < 0) {
            if (asked(messages)) fpopmsg("file_missing_from_co", company, table);
            return -1;
        }
        return handle;
    }
    if (asked(messages)) fpopmsg(invalid_key, company);
    return -1;
}

// The browse filter receives nothing but the row, so the caller's select function reaches it
// through this variable. dir_browse sets it before the browse and clears it afterwards.
co_select_fn browse_select = nullptr;

int browse_filter(const char* row) {
    const std::string code(rtrim(field_text(row, kCodeWidth)));
    return browse_select(code.c_str());
}

}  // namespace

// Resolves the company, loads it into the cache and builds the path relative to its directory. A
// null or blank company means the current one, and its code is written back into the caller's
// buffer. False, with out empty, when select refuses the company or it does not exist.
bool co_path_full(char* company, const char* directory, int mode, char* out, size_t size, co_select_fn select,
                  const char* table) {
    if (out && size) out[0] = '\0';
    std::string code(rtrim(field_text(company ? company : "", kCodeWidth)));
    code = std::string(trim(code));
    if (code.empty()) {
        code = _wdname;
        if (company) std::snprintf(company, kCodeWidth, "%s", code.c_str());
    }
    // The current company is accepted without asking select.
    if (select && code != _wdname && !select(code.c_str())) return false;
    if (!load_company(code)) return false;
    const std::string& base = cache().path;
    std::string path;
    // Without a directory the table name decides. With mode -1 directory is itself the path,
    // otherwise it is the name of a directory key whose value is the path.
    if (!directory) path = co_table_path(table ? table : "");
    else if (mode == -1) path = directory;
    else path = co_dirkey_value(directory);
    evalpath(out, size, base.c_str(), path.c_str());
    return true;
}

bool co_path(const char* company, const char* dirkey, char* out, size_t size) {
    // A copy, because co_path_full may write the current company's code into it.
    char code[kCodeWidth];
    std::snprintf(code, sizeof code, "%s", company ? company : "");
    if (!co_path_full(code, dirkey, 0, out, size, nullptr, nullptr)) return false;
    const size_t n = std::strlen(out);
    // The slash needs room for itself and the NUL: with size 8 a path of 6 characters gets it, one
    // of 7 stays without.
    if (n > 0 && out[n - 1] != '/' && n + 1 < size) {
        out[n] = '/';
        out[n + 1] = '\0';
    }
    return true;
}

bool co_path_abs(const char* company, const char* path, char* out, size_t size) {
    char code[kCodeWidth];
    std::snprintf(code, sizeof code, "%s", company ? company : "");
    return co_path_full(code, path, -1, out, size, nullptr, nullptr);
}

// Picks the directory by the first two letters: if NLFILESDD holds "ledger", "nlabc.m" becomes
// "ledger/nlabc.m". A name with no matching pair is returned unchanged. The text lasts until the
// next call.
const char* co_table_path(const char* table) {
    static std::string result;
    const std::string_view name = table ? table : "";
    result = name;
    for (const auto& k : kModuleKeys) {
        if (name.substr(0, 2) == k[0]) {
            result = join_dir(co_dirkey_value(k[1]), name);
            break;
        }
    }
    return result.c_str();
}

const char* co_dirkey_value(const char* dirkey) {
    static std::string result;
    company_cache& c = cache();
    // Answers for the company in the cache, so co_path_full must have loaded one; before that the
    // value is "". The returned text is overwritten by the next call.
    const std::string name(trim(dirkey ? dirkey : ""));
    auto at = c.keys.find(name);
    if (at == c.keys.end() && !c.code.empty() && !name.empty()) {
        // A key beyond the module keys is read when first asked, so that
        // every table of the catalogue resolves in its own directory.
        read_keys(c.path, {name}, c.keys);
        // read_keys has entered the name, if only as "", so this search finds it.
        at = c.keys.find(name);
    }
    result = at == c.keys.end() ? std::string() : at->second;
    return result.c_str();
}

bool co_sysdir_open(const char* path, int* handle, int flag) {
    char p[512];
    evalpath(p, sizeof p, path, "sysdir.m");
    const int saved = errcode;
    AOpen(p, nullptr, flag == 1 ? 1 : 0, handle, 0, 0);
    const bool opened = *handle >= 0;
    // On success the caller's errcode is put back; on failure it keeps the error of the open.
    if (opened) errcode = saved;
    return opened;
}

int co_open_table(const char* company, co_select_fn select, const char* table, int mode, int* handle, int abort,
                  int direct) {
    char code[kCodeWidth];
    std::snprintf(code, sizeof code, "%s", company ? company : "");
    char path[512];
    if (co_path_full(code, nullptr, 0, path, sizeof path, select, table)) {
        // Checked before anything is opened, since a slash in the name could lead out of the
        // company's directory.
        if (!plain_table_name(table ? table : "")) {
            errcode = DBI_ERROR;
        } else {
            // code rather than company is compared: co_path_full has filled in a blank one, so a
            // null or blank company counts as the current one. The begin and end calls must stay
            // paired around the open.
            const bool other = code != std::string_view(_wdname);
            if (other) OtherCompanyBegin();
            if (direct) {
                *handle = dbi_open(path, mode, 1, 0);
                // dbi_open's result is copied by hand because the common check below judges
                // success by errcode.
                errcode = *handle;
            } else {
                AOpen(path, nullptr, mode, handle, 0, 0);
            }
            if (other) OtherCompanyEnd();
        }
    } else {
        if (abort == 1) aborterr(fmsg("missing_company", company));
        errcode = -1;
    }
    // Unless abort is 1, which ends the program, a failure leaves *handle at -1 and the negative
    // status in errcode.
    if (errcode < 0) {
        if (abort == 1) aborterr(fmsg("file_missing_from_co", company, table));
        *handle = -1;
    }
    return errcode;
}

int co_open_sop_table(const char* company, const char* table, int messages) {
    return open_module_table(company, table, messages, co_op_installed, "invalid_company_sop");
}

int co_open_sl_table(const char* company, const char* table, int messages) {
    return open_module_table(company, table, messages, co_sl_installed, "invalid_company_sl");
}

// Asks two places: the company record must list the module, and the company's own sysdir.m must
// say YES under its install key. A sysdir.m that does not open or a missing key counts as not
// installed.
int co_module_installed(const char* record, const char* module) {
    if (record[140] != 'Y') return 0;
    const std::string m = lower2(module);
    if (m.size() != 2 || !lists_module(record, m)) return 0;
    // Declared before the handle, so it is destroyed after it and the caller's errcode survives
    // the closing too.
    const errcode_kept kept;
    dbi_handle sysdir;
    char path[512];
    evalpath(path, sizeof path, record_directory(record).c_str(), "sysdir.m");
    AOpen(path, nullptr, 0, sysdir.out(), 0, 0);
    const int handle = sysdir.get();
    int installed = 0;
    if (handle >= 0) {
        char key[13];
        // Module "op" gives the key "OP_INSTAL".
        std::snprintf(key, sizeof key, "%c%c_INSTAL", std::toupper(static_cast<unsigned char>(m[0])),
                      std::toupper(static_cast<unsigned char>(m[1])));
        if (ARead(handle, DBI_EQUAL, key, 1, 0, &syrec, sizeof syrec) >= 0)
            installed = rtrim(field_text(syrec.value)) == "YES" ? 1 : 0;
    }
    return installed;
}

int co_op_installed(const char* record) { return co_module_installed(record, "op"); }
int co_sl_installed(const char* record) { return co_module_installed(record, "sl"); }
int co_st_installed(const char* record) { return co_module_installed(record, "st"); }

// Returns -1 when the key was found and 0 otherwise. value needs room for 32 characters and is
// left untouched when nothing is found.
int co_syskey(const char* company, const char* key, char* value, int messages) {
    dbi_handle sysdir;
    if (co_open_table(company, nullptr, "sysdir.m", 0, sysdir.out(), 0, 0) < 0) {
        if (asked(messages)) fpopmsg("file_missing_from_co", company, "sysdir.m");
        return 0;
    }
    char k[13] = {};
    std::snprintf(k, sizeof k, "%s", key);
    int found = 0;
    if (ARead(sysdir.get(), DBI_EQUAL, k, 1, 0, &syrec, sizeof syrec) >= 0) {
        std::snprintf(value, 32, "%.*s", static_cast<int>(rtrim(field_text(syrec.value)).size()), syrec.value);
        found = -1;
    } else if (asked(messages)) {
        fpopmsg("company_key_missing", key, company);
    }
    // Closing the handle may change errcode, so the status of the read is saved and set again
    // afterwards.
    const int status = errcode;
    sysdir.reset();
    errcode = status;
    return found;
}

int co_is_po_company(const char* record) {
    if (record[140] != 'Y' || !lists_module(record, "po")) return 0;
    // lists_module compares exact lower-case letters, so the check above asks for "po"; the code
    // is then looked up in the company list.
    const std::string code(rtrim(field_text(record, kCodeWidth)));
    return co_in_poplcomp(code.c_str());
}

int co_in_poplcomp(const char* code) {
    static bool loaded = false;
    static std::vector<std::string> companies;
    const std::string wanted(trim(code ? code : ""));
    // The current company belongs to the list without being named in it.
    if (wanted == _wdname) return 1;
    if (!loaded) {
        // Set before the open, so the list is read once in the process; if sysdir.m does not open,
        // it stays empty.
        loaded = true;
        const errcode_kept kept;
        dbi_handle sysdir;
        AOpen("sysdir.m", nullptr, 0, sysdir.out(), 1, 0);
        if (sysdir.ok()) {
            char key[13] = "POPLCOMP";
            // Only positions the table; its result is not used. The loop then takes the following
            // rows while their keys begin with POPLCOMP, so the row whose key is just POPLCOMP is
            // not itself a company.
            ARead(sysdir.get(), DBI_EQUAL, key, 1, 0, nullptr, 0);
            while (ARead(sysdir.get(), DBI_NEXT, nullptr, 1, 0, &syrec, sizeof syrec) >= 0 &&
                   std::strncmp(syrec.key, "POPLCOMP", 8) == 0)
                companies.emplace_back(rtrim(field_text(syrec.value)));
        }
    }
    for (const std::string& c : companies)
        if (c == wanted) return 1;
    return 0;
}

bool op_multco_costing_valid(int messages) {
    if (syskey_yes("STMULTCOMP", "10") && syskey_yes("OPTRCOST", "10") && !syskey_yes("OPAMENDCST", "10")) return true;
    if (asked(messages)) fpopmsg("invalid_combination");
    return false;
}

// Returns -1 when a company was chosen and 0 otherwise, with code then unchanged. The code passed
// in is the key the browse starts from.
int dir_browse(char* code, co_select_fn select) {
    const int handle = FileOpen(kWorkdir, 1);
    if (handle < 0) return 0;
    char row[WORKDIR_ROW] = {};
    char key[kCodeWidth + 1] = {};
    if (code) std::snprintf(key, sizeof key, "%s", std::string(trim(field_text(code, kCodeWidth))).c_str());
    // Each column points at its field inside row, the same buffer that browse fills, so row must
    // outlive the browse.
    BrFormat(1, fmsg("directory_name"), BR_TEXT, 8, 0, row);
    BrFormat(2, fmsg("directory_title"), BR_TEXT, 30, 0, row + 54);
    BrFormat(3, fmsg("path"), BR_TEXT, 43, 0, row + 10);
    browse_select = select;
    if (select) BrSelrec(browse_filter);
    const int answer = browse(3, handle, key, kCodeWidth - 1, 1, row, sizeof row);
    browse_select = nullptr;
    // Only the answer 9 counts as a choice.
    if (answer != 9) return 0;
    if (code) std::snprintf(code, kCodeWidth, "%s", std::string(rtrim(field_text(row, kCodeWidth))).c_str());
    return -1;
}
