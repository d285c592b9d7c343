/*
 * Loads the table catalogue from a tab-separated file into one process-wide state and answers for
 * a table by its file number, which after set-up is also its index. FileOpenClose goes from number
 * to path: FilePrefix gives the directory, the entry gives the name, and a slot in the entry takes
 * the handle. AOpen goes the other way and finds the entry of a path through the name index.
 * Descriptions and extension contexts are made on first request, and making one registers
 * FileFinish, which gives them back.
 */
#include "records/catalogue/catalogue.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/base/env.h"
#include "platform/base/files.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/db/dictionary.h"
#include "platform/screen/popups.h"
#include "records/access/change_faults.h"
#include "records/access/record_access.h"
#include "records/access/record_hooks.h"
#include "records/access/waiting_read.h"
#include "records/audit/audit_control.h"
#include "records/catalogue/company_paths.h"
#include "records/catalogue/system_keys.h"
#include "records/extensions/fx_registry.h"
#include "records/lists/linked_list.h"
#include "records/services/using.h"
#include "records/tables/dbfuncs.h"

namespace {

constexpr int kBuckets = 40;
constexpr int kCurrencyFile = 66;  // cencur.m

// Entries must not be added, moved or copied after set-up: callers hold references to them, open
// handles are tied to the address of their slots, and the directory of a master entry points into
// this object.
struct catalogue_state {
    bool set_up = false;
    bool finished = false;
    bool finish_registered = false;
    std::vector<filedef> entries;
    // Each text has its own heap object, because a short std::string keeps its characters inside
    // itself: growth of a plain vector of strings would move them and leave the entries' pointers
    // dangling.
    std::vector<std::unique_ptr<std::string>> texts;  // names, keys, prefixes
    // The entries of each table name in file-number order: every open looks
    // its table up here, and two directories may carry one name.
    std::unordered_map<std::string_view, std::vector<int>> by_name;
    char master[512] = "";
    char other_company[9] = "";
    char prefix[256] = "";
    char cached_table[21] = "";
    int cached_file = -1;
    ll_list* buckets[kBuckets] = {};

    // A process that ends without the finish handlers (a program called
    // from another one, or a second company opened after the first one's
    // finish) still gives its extension contexts and table descriptions
    // back.
    ~catalogue_state() {
        for (filedef& e : entries) {
            if (e.extension) fx_context_free(e.extension);
            if (e.description) db_undescribe(e.description);
        }
    }
};

catalogue_state& state() {
    static catalogue_state s;
    return s;
}

const char* keep(catalogue_state& s, const std::string& text) {
    s.texts.push_back(std::make_unique<std::string>(text));
    return s.texts.back()->c_str();
}

[[noreturn]] void wrongly_set_up() { aborterr("filedef array is wrongly set up"); }

// Reads the catalogue data: number, table, directory, direct-open, audited,
// archive prefix, tab-separated.
void load(catalogue_state& s) {
    std::string text;
    if (!file_read(data_path("catalogue/filedef.tsv"), text))
        aborterr("filedef array is wrongly set up: " + data_path("catalogue/filedef.tsv") + " cannot be read");
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> f;
        std::stringstream ss(line);
        std::string cell;
        while (std::getline(ss, cell, '\t')) f.push_back(cell);
        // An empty last cell yields no cell, so a row ending in a tab has 5 and ends the program;
        // an absent directory or prefix is written as "-".
        if (f.size() != 6) wrongly_set_up();
        filedef e;
        e.number = std::atoi(f[0].c_str());
        e.name = keep(s, f[1]);
        // "@master" shares the state's buffer, "-" leaves the directory null and so the prefix
        // empty, and other text names a system key that FilePrefix looks up on each call.
        if (f[2] == "@master") {
            e.directory = s.master;
            e.dir_is_key = 0;
        } else if (f[2] != "-") {
            e.directory = keep(s, f[2]);
            e.dir_is_key = 1;
        }
        e.direct_open = f[3] == "1";
        e.audit = f[4] == "0" ? '0' : '\0';
        if (f[5] != "-") e.archive_prefix = keep(s, f[5]);
        s.entries.push_back(e);
    }
}

}  // namespace

void FileDefInit() {
    catalogue_state& s = state();
    if (s.set_up) return;
    std::snprintf(s.master, sizeof s.master, "%s", _mdpath);
    load(s);
    // The data may list entries in any order: sort them by file number,
    // each pass ending where the previous one last swapped.
    size_t bound = s.entries.size() ? s.entries.size() - 1 : 0;
    // Nothing above the last swap can be out of order, so the next pass stops there: 2,0,1,3
    // becomes 0,1,2,3 with the last swap at 1, and a second pass without a swap sets bound to 0.
    // An empty catalogue starts at 0 because size() - 1 would wrap.
    while (bound > 0) {
        size_t last_swap = 0;
        for (size_t i = 0; i < bound; ++i) {
            if (s.entries[i].number > s.entries[i + 1].number) {
                std::swap(s.entries[i], s.entries[i + 1]);
                last_swap = i;
            }
        }
        bound = last_swap;
    }
    if (s.entries.size() != FILEDEF_COUNT) wrongly_set_up();
    for (int i = 0; i < FILEDEF_COUNT; ++i) {
        filedef& e = s.entries[i];
        // After the sort a gap or a duplicate shows as a number that differs from its index:
        // 0,1,1,3 fails at index 2. From here on a file number can index entries directly.
        if (e.number != i || !e.name || !*e.name || (e.dir_is_key && !e.directory)) wrongly_set_up();
        for (int& h : e.handles) h = -1;
        e.audit_row_handle = -1;
        // The key is a view of the kept name text, not a copy. Indexes are taken after the sort,
        // so front() of a list is the lowest file number of that name.
        s.by_name[e.name].push_back(i);
    }
    s.set_up = true;
}

filedef& FileEntry(int file, const char* caller) {
    FileDefInit();
    FileCheckCall(file, caller);
    return state().entries[file];
}

const char* FileName(int file) { return FileEntry(file, "FileName").name; }

bool FileNumberValid(int file) { return file >= 0 && file < FILEDEF_COUNT; }

int FileOpenClose(int file, int slot, int operation, int read_write) {
    FileDefInit();
    catalogue_state& s = state();
    // A negative file is accepted just for closing, where it means every file. The slot is checked
    // even then, so FileCloseAll passes 0.
    if ((file < 0 && operation != 2) || file >= FILEDEF_COUNT || slot < 0 || slot >= FILE_SLOTS)
        aborterr(fmsg("invalid_call_file"));
    int result = -1;
    if (operation == 1) {
        filedef& e = s.entries[file];
        int& h = e.handles[slot];
        // An open slot is answered whatever read_write asks, so the first open decides whether the
        // handle can write.
        if (h >= 0) return errcode = h;
        char path[512];
        std::snprintf(path, sizeof path, "%s%s", FilePrefix(file), e.name);
        const int mode = FileSlotMode(slot);
        // The open gets the address of the slot itself, and closing the handle sets that slot back
        // to -1; this is why the close branches below do not reset it.
        if (e.direct_open)
            read_write ? cdopen(path, mode, &h) : cdopenr(path, mode, &h);
        else
            read_write ? copen(path, mode, &h) : copenr(path, mode, &h);
        if (errcode >= 0) FileAssociate(file, slot, h, 0);
        result = h;
    } else if (operation == 2 && file >= 0) {
        // A file's slots hold their handles across calls until closed here.
        int h = s.entries[file].handles[slot];
        result = h >= 0 ? dbi_close(h, 0) : 0;
    } else if (operation == 2) {
        // OR keeps a failure visible, since a negative status leaves the sign bit set, but two
        // failures can mix: -2 | -5 is -1.
        result = 0;
        for (filedef& e : s.entries)
            for (int& h : e.handles)
                if (h >= 0) result |= dbi_close(h, 0);
    }
    return errcode = result;
}

int FileOpen(int file, int slot) {
    if (file == kCurrencyFile && using_currency_pair_tables()) return -1;
    return FileOpenClose(file, slot, 1, 1);
}

int FileOpenCheck(int file, int slot, int mode) {
    const int h = FileOpenClose(file, slot, 1, mode == 1);
    FileTrace('O', file, h, 0, 0, nullptr, 0, nullptr, errcode);
    if (h < 0 && mode != 0) {
        // Showing the message may change errcode, so the status of the open is put back for the
        // caller. Mode 0 fails without a message.
        const int status = errcode;
        fpopmsg("file_not_available", fmsg(FileMsgKey(file, "")));
        errcode = status;
    }
    return h;
}

int FileClose(int file, int slot) {
    const int status = FileOpenClose(file, slot, 2, 1);
    FileTrace('L', file, -1, 0, 0, nullptr, 0, nullptr, status);
    errcode = status;
    return status;
}

int FileCloseAll() { return FileOpenClose(-1, 0, 2, 1); }

const char* FilePrefix(int file) {
    filedef& e = FileEntry(file, "FilePrefix");
    catalogue_state& s = state();
    s.prefix[0] = '\0';
    if (!e.directory) return s.prefix;
    // The master directory does not depend on the company, so the one set by FileSetCompany counts
    // just for key directories.
    if (!e.dir_is_key) {
        std::snprintf(s.prefix, sizeof s.prefix, "%s", e.directory);
    } else if (s.other_company[0] == '\0') {
        std::snprintf(s.prefix, sizeof s.prefix, "%.*s",
                      static_cast<int>(rtrim(syskey_get(e.directory, "00")).size()), syskey_get(e.directory, "00"));
    } else {
        if (!co_path(s.other_company, e.directory, s.prefix, sizeof s.prefix))
            aborterr(std::string("Failed to obtain path for company ") + s.other_company);
    }
    PathEndSlash(s.prefix);
    return s.prefix;
}

const char* FileKeyDir(int file) {
    filedef& e = FileEntry(file, "FileKeyDir");
    return e.dir_is_key ? e.directory : nullptr;
}

void FileSetCompany(const char* company) {
    catalogue_state& s = state();
    std::string_view c = company ? trim(company) : std::string_view();
    // Null and blank both leave an empty name, which turns FilePrefix back to syskey_get. Longer
    // names are cut: "123456789" becomes "12345678".
    std::snprintf(s.other_company, sizeof s.other_company, "%.*s", static_cast<int>(c.size() > 8 ? 8 : c.size()),
                  c.data());
}

void FileFinishRegister() {
    catalogue_state& s = state();
    if (s.finish_registered) return;
    s.finish_registered = true;
    onfinish(1, FileFinish);
}

const db_description* FileDbt(int file) {
    filedef& e = FileEntry(file, "FileDbt");
    if (!e.description) {
        char row[209];
        if (dd_table_def_read(DbtHandle(), e.name, nullptr, row) > 0) {
            std::string name(rtrim(std::string_view(row, 20)));
            e.description = db_describe(name.c_str(), 0);
        }
        // A missing dictionary row and a failed describe both arrive here with a null description.
        if (!e.description) aborterr(std::string("FileDbt can't find table for ") + e.name);
        FileFinishRegister();
    }
    return e.description;
}

int TableFile(const char* name, int mode) {
    FileDefInit();
    catalogue_state& s = state();
    // Only hits are cached, so an unknown name reads the dictionary again on each call.
    if (s.cached_file >= 0 && _scomp(name, s.cached_table) == 0) return s.cached_file;
    char key[21] = {};
    std::snprintf(key, sizeof key, "%s", name);
    char row[209];
    const int saved = errcode;
    int found = -1;
    if (dbi_read(DbtHandle(), 1, key, 1, 0, row, sizeof row) >= 0) {
        std::string file(rtrim(std::string_view(row + 115, 20)));
        file = std::string(field_text(file.c_str(), file.size()));
        if (!file.empty()) {
            // The dictionary holds the name without its dot: "stockm" becomes "stock.m", the form
            // by_name uses. The test for empty matters because size() - 1 would wrap. A name
            // listed twice answers its lowest file number.
            file.insert(file.size() - 1, ".");
            if (const auto it = s.by_name.find(file); it != s.by_name.end()) found = it->second.front();
        }
    }
    errcode = saved;
    if (found >= 0) {
        s.cached_file = found;
        std::snprintf(s.cached_table, sizeof s.cached_table, "%s", name);
        return found;
    }
    if (mode == 1) aborterr("Invalid table name passed to TableFile");
    return -1;
}

bool FileExtensionsDefined(int file) {
    filedef& e = FileEntry(file, "FileExtensionsDefined");
    // 'N' is kept as well as 'Y', so the registry is searched once per file.
    if (!e.extensions_defined) e.extensions_defined = fx_def_find(file) ? 'Y' : 'N';
    return e.extensions_defined == 'Y';
}

fx_definition* Fxi(int file) {
    filedef& e = FileEntry(file, "Fxi");
    if (!e.extension) {
        const int saved = errcode;
        e.extension = fx_context_make(file);
        FileFinishRegister();
        errcode = saved;
    }
    return e.extension;
}

void FileExtensionsForget() {
    for (filedef& e : state().entries) {
        if (e.extension) fx_context_free(e.extension);
        // Null makes Fxi build a new context next time; a pointer that a caller got from Fxi
        // earlier is dead after this.
        e.extension = nullptr;
    }
}

int AOpen(const char* path, const char* view, int mode, int* handle, int writable, int reuse) {
    FileDefInit();
    if (reuse && *handle >= 0) {
        dbi_read(*handle, 1, const_cast<char*>(""), 1, 0, nullptr, 0);
        return *handle;
    }
    if (view && *view) {
        // With reuse the runtime gets the address of the caller's variable and sets it to -1 on
        // close, so the variable must outlive the open handle. Without reuse the caller gets a
        // plain number.
        if (reuse)
            writable ? cgopen(path, view, mode, handle) : cgopenr(path, view, mode, handle);
        else
            *handle = dbi_genopen(path, view, mode, 0, writable);
    } else {
        if (reuse)
            writable ? copen(path, mode, handle) : copenr(path, mode, handle);
        else
            *handle = dbi_open(path, mode, 0, writable);
    }
    if (errcode >= 0 && *handle >= 0) {
        // The base name as the runtime's rmc gives it, at most 20
        // characters, with its dot put back before the last character.
        std::string_view full = rmc(path);
        const size_t cut = full.find_last_of("/\\");
        std::string base(cut == std::string_view::npos ? full : full.substr(cut + 1));
        if (base.size() > 20) base.resize(20);
        // For example "st/stockm" gives the base "stockm" and here "stock.m". The cut to 20 comes
        // first, so the result can have 21 characters.
        if (base.size() >= 2 && base[base.size() - 2] != '.') base.insert(base.size() - 1, ".");
        // Two catalogue entries may carry one table name under different
        // directories: the entry is the one whose full path matches.
        int hit = -1;
        catalogue_state& s = state();
        const auto named = s.by_name.find(base);
        if (named != s.by_name.end()) hit = named->second.front();
        // A name listed once is matched by name alone, whatever the directory. For a name listed
        // twice FilePrefix builds the candidate paths, so a company set with FileSetCompany
        // changes which path matches.
        if (named != s.by_name.end() && named->second.size() > 1) {
            hit = -1;
            const std::string wanted = db_resolve_path(rmc(path));
            for (const int i : named->second) {
                if (hit >= 0) break;
                char p[512];
                std::snprintf(p, sizeof p, "%s%s", FilePrefix(i), s.entries[i].name);
                if (db_resolve_path(rmc(p)) == wanted) hit = i;
            }
            if (hit < 0) aborterr("AOpen duplicate file name " + base);
        }
        if (hit >= 0 && FileNeedsAssociate(hit, mode, 0)) AssociateHandle(*handle, hit);
        if (hit < 0) HandleTableOpened(*handle, base);
    }
    return errcode = *handle;
}

ll_list** HandleListAddress(int handle) {
    if (handle < 0) aborterr("Invalid handle in HandleListAddress");
    // The address lets a caller change the head of the list. Handles 3 and 43 share bucket 3, so
    // the list must still be searched for the handle.
    return &state().buckets[handle % kBuckets];
}

ll_list* HandleList(int handle) { return handle < 0 ? nullptr : state().buckets[handle % kBuckets]; }

void FileFinish() {
    catalogue_state& s = state();
    // finished is not set back, so descriptions and contexts made after the first run are left to
    // the destructor.
    if (s.finished || !s.set_up) return;
    s.finished = true;
    AuditChangeAsAddOff();
    AuditControlRelease();
    for (filedef& e : s.entries) {
        if (e.extension) fx_context_free(e.extension);
        e.extension = nullptr;
        if (e.description) db_undescribe(e.description);
        e.description = nullptr;
        e.pending_clrdwn = 0;
        e.audit_loaded = 0;
        // These blocks must come from malloc, as free returns them; free accepts null for files
        // that have none. Flag and count are cleared with the rows, so neither speaks of rows that
        // are gone.
        std::free(e.audit_rows);
        e.audit_rows = nullptr;
        e.audit_row_count = 0;
        std::free(e.parent_audit);
        e.parent_audit = nullptr;
        std::free(e.archive_record);
        e.archive_record = nullptr;
    }
}
