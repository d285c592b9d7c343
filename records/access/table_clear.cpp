/*
 * Empties tables by one of two routes that I_Clear chooses: a plain drop of the base table and its
 * separate extension tables, or a begin, a step per row and an end when clears are audited or an
 * archive is named. The second route goes through ClrDwnOp to step_on_disk, base table first.
 * Reads and row steps meet in the file's pending mark: a read sets it, and the next step takes it
 * down. Results travel in errcode, so it is saved before calls that may change it. Work for
 * another company runs inside in_company, which resets the company setting before it returns.
 */
#include "records/access/table_clear.h"

#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/db/dictionary.h"
#include "platform/print/runlog.h"
#include "platform/screen/keys.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/record_hooks.h"
#include "records/audit/audit_switches.h"
#include "records/audit/row_audit.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/clear_down.h"
#include "records/services/record_services.h"

namespace {

constexpr size_t kArchiveNameMax = 8;
constexpr size_t kArchiveDirMax = 30;

bool blank(const char* text) { return !text || trim(text).empty(); }

// The separate extension tables of a file: installed and not rolled into
// the base row (the row-key item is the base table itself).
std::vector<int> separate_extensions(int file) {
    std::vector<int> files;
    // Fxi is asked only once extensions are known to be defined, because its result is used
    // without a null check.
    if (!FileExtensionsDefined(file)) return files;
    for (const fx_item& item : Fxi(file)->items)
        if (item.installed && !item.rolled && item.file != file) files.push_back(item.file);
    return files;
}

// Passes errcode as it stands, so it belongs after the disk call it reports and before anything
// else that sets errcode.
void trace(char op, int file) { FileTrace(op, file, -1, 0, 0, nullptr, 0, nullptr, errcode); }

// One clear-down step on one table: true when its status (left in
// errcode) is 0 or more.
bool step_on_disk(char step, int file, const char* source, int flag, const char* directory, const char* name) {
    int status = 0;
    switch (step) {
        case 'B':
            GenBeginClrDwnDisk(file, source, flag, directory, name);
            status = errcode;
            trace('G', file);
            // The clear event that the row events of the clear-down carry.
            if (status >= 0) FileAudit("", 'B', -1, file, -1, nullptr, errcode);
            break;
        case 'D':
            // Acts only on a row that the last read marked. After a failed read there is nothing
            // to drop, and the step succeeds with status 0.
            if (PendingClrDwn(file)) {
                WriteArchiveDisk(file);
                trace('B', file);
                FileAudit("", 'B', 0, file, FileOpen(file, 0), nullptr, errcode);
            }
            break;
        case 'E':
            EndClrDwnDisk(file, flag);
            status = errcode;
            trace('E', file);
            // The parent audit event opened by 'B' is closed only when the end step itself
            // succeeded.
            if (status >= 0) AuditSuperEnd(file);
            break;
        case 'K':
            if (PendingClrDwn(file)) {
                KeepClrDwnDisk(file, flag);
                status = errcode;
                trace('K', file);
            }
            break;
        default:
            break;
    }
    // The mark serves one step: a second 'D' or 'K' without a new read finds nothing pending.
    // errcode is set after this call so that the caller sees the step's status.
    SetPendingClrDwn(file, 0);
    errcode = status;
    return status >= 0;
}

// Runs body for another company's tables under the other-company mark;
// a blank or the current company's code runs it for the own tables.
template <class F>
auto in_company(const char* company, F body) {
    // A null company counts as blank. The body is told whether the company is another one, so that
    // it can leave out the archive.
    const std::string code(trim(company ? company : ""));
    const bool other = !code.empty() && code != _wdname;
    if (other) {
        FileSetCompany(code.c_str());
        OtherCompanyBegin();
    }
    const auto result = body(other);
    // The body's result is already held in a local, so the company setting can be reset before it
    // is returned.
    OtherCompanyEnd();
    FileSetCompany("");
    return result;
}

}  // namespace

bool ArchiveNameValid(const char* directory, const char* archive_name) {
    const std::string_view name = trim(archive_name ? archive_name : "");
    // Both lengths are measured without surrounding blanks, so " C1 " counts as 2 characters. The
    // directory is checked for length alone.
    bool ok = !name.empty() && name.size() <= kArchiveNameMax && trim(directory ? directory : "").size() <= kArchiveDirMax;
    // Refusing '.' and '/' keeps the name inside the directory: "../C2" fails here. The cast is
    // needed because isalnum is undefined for negative char values.
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') ok = false;
    if (!ok) {
        const std::string text = fmsg("archive_invalid", name, trim(directory ? directory : ""));
        if (user_present()) poplist({text, fmsg("press_label", getlabel(31))});
        printlog(text);
    }
    return ok;
}

// The result is overwritten by the next call, so a caller that keeps it must copy it. Directory
// "arch   ", prefix "rbih" and name " C1 " give "arch/rbihC1r"; without a prefix, name "C3" gives
// "arch/C3r".
const char* ArchiveTablePath(int file, const char* directory, const char* archive_name) {
    static char path[256];
    std::snprintf(path, sizeof path, "%s", std::string(trim(directory ? directory : "")).c_str());
    PathEndSlash(path);
    // The directory is copied out first, because the second snprintf writes into the buffer it
    // would otherwise be reading from.
    const std::string dir = path;
    const char* prefix = ArchivePrefix(file);
    std::snprintf(path, sizeof path, "%s%s%sr", dir.c_str(), prefix ? prefix : "",
                  std::string(trim(archive_name ? archive_name : "")).c_str());
    return path;
}

bool ArchiveOpenDisk(int file, const char* directory, const char* archive_name, int mode, int* handle, int report) {
    const std::string path = ArchiveTablePath(file, directory, archive_name);
    const db_description* d = FileDbt(file);
    *handle = dbi_genopen(path.c_str(), d->name.c_str(), mode, d->generic, 0);
    errcode = *handle;
    if (*handle >= 0) return true;
    // The open's status is kept across the message calls and put back for the caller.
    const int status = errcode;
    if (report == 1) aborterr(fmsg("archive_fail_open", path));
    if (report != 0) {
        const std::string text = fmsg("archive_fail_open", path);
        if (user_present()) poplist({text, fmsg("press_label", getlabel(31))});
        else printlog(text);
    }
    errcode = status;
    return false;
}

// The work table name goes to the base table only; extensions get null. The first failure stops
// the walk, so later extensions are not touched by that step.
bool ClrDwnOp(char step, int file, const char* source, int flag, const char* directory, const char* archive_name) {
    bool ok = step_on_disk(step, file, source, flag, directory, archive_name);
    for (int extension : separate_extensions(file)) {
        if (!ok) break;
        ok = step_on_disk(step, extension, nullptr, flag, directory, archive_name);
    }
    return ok;
}

bool ClrDwnBeginCompany(const char* company, int file, const char* source, int flag, const char* directory,
                        const char* archive_name) {
    return in_company(company, [&](bool other) {
        return other ? ClrDwnOp('B', file, source, flag, "", "")
                     : ClrDwnOp('B', file, source, flag, directory, archive_name);
    });
}

int I_ClearDrop(int file) {
    std::string path = FilePrefix(file);
    path += FileName(file);
    // The drop's status is saved because the trace and audit calls come between it and the return.
    const int status = dbi_drop(path.c_str(), -1, 1);
    trace('I', file);
    // A clear event that opens the super audit and closes it again.
    FileAudit("", 'B', -1, file, -1, nullptr, errcode);
    AuditSuperEnd(file);
    return errcode = status;
}

int I_Clear(int file, const char* directory, const char* archive_name) {
    FileCheckCall(file, "I_Clear");
    fx_definition* context = FileExtensionsDefined(file) ? Fxi(file) : nullptr;
    int result = 0;
    // An audited table takes the row route even without an archive; the name is checked only when
    // one is given.
    if (FileAuditedOnClear(file) || !blank(archive_name)) {
        if (!blank(archive_name) && !ArchiveNameValid(directory, archive_name)) return errcode = DBI_ERROR;
        // Rows read without a clear-down would be audited as cleared and
        // stay: nothing is read when it cannot begin.
        if (!ClrDwnOp('B', file, nullptr, 1, directory, archive_name)) {
            // The end step, run here with commit off, sets errcode anew, so the reason the begin
            // failed is saved first.
            const int status = errcode;
            ClrDwnOp('E', file, nullptr, 0, nullptr, nullptr);
            return errcode = status;
        }
        const bool row_key = context && context->row_key_mode;
        // In row-key mode one buffer of struct_size holds the row and x stays empty. Otherwise row
        // has the base record length, and x is sized only when there are extensions. An empty x is
        // what makes the read below choose FileRead over FileReadx.
        std::vector<char> row(static_cast<size_t>(row_key ? context->struct_size : FileRecLen(file)));
        std::vector<char> x(row_key || !context ? 0 : static_cast<size_t>(context->struct_size));
        // Every row is read in slot 0 with the clear-down mark (the
        // extension rows with it), so that each one passes the layer.
        char key[RECORD_KEY_MAX + 1] = {};
        const auto read = [&](char mode) {
            return x.empty() ? FileRead(file, 0, mode, 1, key, 0, row.data(), 1)
                             : FileReadx(file, 0, -1, mode, 1, key, 0, row.data(), x.data(), 1, 0, 0);
        };
        // A first read that fails does not end the clear: the 'N' reads follow either way, until
        // one returns false.
        if (read('D')) ClrDwnOp('D', file, nullptr, 1, nullptr, nullptr);
        while (read('N')) ClrDwnOp('D', file, nullptr, 1, nullptr, nullptr);
        ClrDwnOp('E', file, nullptr, 1, nullptr, nullptr);
        result = errcode;
    } else {
        result = I_ClearDrop(file);
        // Each extension is dropped even if an earlier drop failed. Or-ing keeps the sign, so one
        // negative status makes the whole negative, but the number may be neither code: -6 | -4 is
        // -2.
        for (int extension : separate_extensions(file)) result |= I_ClearDrop(extension);
    }
    // Done after both routes, but not after a refused name or a failed begin, which return
    // earlier. errcode is set last so that this call cannot disturb it.
    FileClearExtensionMarks(file);
    return errcode = result;
}

int I_ClearCompany(const char* company, int file, const char* directory, const char* archive_name) {
    return in_company(company, [&](bool other) {
        return other ? I_Clear(file, "", "") : I_Clear(file, directory, archive_name);
    });
}
