/*
 * Works out what the current user may do with a project as a mask of bits, and checks and removes
 * the rows that hold a customer or supplier back until it is authorised. The mask comes from the
 * first of three sources that has rows: the user's own up the project's ancestry, the project's,
 * then the groups'. It stays in one file-wide variable that pr_auth_check replaces as a whole and
 * cust_supp_authorise tests before it erases a row. Deleting a customer erases its awaiting row
 * and its project cross-references inside one transaction, with errcode carrying the reason of a
 * failed record call.
 */
#include "common/projects/project_authority/project_authority.h"

#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/system_keys.h"
#include "records/services/record_services.h"
#include "records/tables/table_wrappers.h"
#include "table_modules/project.h"
#include "tables/project_authority.h"
#include "tables/projects.h"

namespace {

constexpr int kAuthoritySlot = 4;  // authority rows, projects, cross-references
constexpr int kPendingSlot = 2;    // rows awaiting authorisation
constexpr int kCustomerPendingFile = 1123;
constexpr int kSupplierPendingFile = 1124;
// No project tree is this deep: a longer walk has met a loop the visited
// set did not catch, and ends like one.
constexpr int kParentDepthLimit = 100;

// The mask of the last pr_auth_check, whichever user and project it was taken for. Code that
// changes either has to run the check again before it reads this.
int flags = 0;

// The stored row of a project and the extension columns behind it, as the
// project reader fills it.
struct project_record {
    prpj_row row;
    char extension[798 - sizeof(prpj_row)];
};
// The extension takes what prpj_row leaves of the 798 bytes, so this fails when alignment adds
// padding at the end.
static_assert(sizeof(project_record) == 798);

// Cuts or fills text to exactly width characters; null gives blanks. The blanks keep key prefixes
// exact: "ANN" at 8 ends in five blanks and so does not match the rows of ANNE. width has to stay
// below 64, the size of the buffer.
std::string padded(const char* text, int width) {
    char out[64];
    std::snprintf(out, sizeof out, "%-*.*s", width, width, text ? text : "");
    return out;
}

// An authority value is a number held as text.
int authority_value(const char (&field)[11]) {
    const std::string text(rtrim(field_text(field)));
    // Text that does not begin with a number gives 0, so a blank value acts like a stored 0.
    // Larger numbers are held at INT_MAX and negative ones become 0.
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    return value < 0 ? 0 : static_cast<int>(value);
}

// ORs the values of the user's rows for one project into mask. True when
// any row was found; stopped is set by a row of value 0.
bool user_project_values(const std::string& user, const char* project, int& mask, bool& stopped) {
    pruspa_row row{};
    const std::string prefix = user + padded(project, 20);
    const int found = tw_scan_prefix(pruspa_read, &row, kAuthoritySlot, 1, prefix.c_str(), [&] {
        const int value = authority_value(row.authority);
        if (value == 0) {
            // Values ORed in before the 0 stay in mask; the user's later rows for this project are
            // not read.
            stopped = true;
            return false;
        }
        mask |= value;
        return true;
    });
    return found > 0;
}

// The walk from the project up its parents. True when the user's rows gave
// the answer.
bool user_values_up(const std::string& user, const char* project, int& mask) {
    char level[21];
    // pr_parent_project overwrites its argument, so the walk climbs on a copy.
    std::snprintf(level, sizeof level, "%s", project);
    std::set<std::string> seen;
    bool found = false;
    bool stopped = false;
    for (int depth = 0;; ++depth) {
        const std::string code(rtrim(level));
        if (depth >= kParentDepthLimit || !seen.insert(code).second) {
            runlog_write(fmsg("project_parent_cycle", rtrim(project)));
            break;
        }
        // The call stands left of || so that each level is read even after an earlier one had
        // rows; the other way round, the first find would silence the ancestors.
        found = user_project_values(user, level, mask, stopped) || found;
        if (stopped || !pr_parent_project(level)) break;
    }
    // A 0 is an answer too: mask may be 0 here, and pr_auth_check must not go on to the project or
    // the groups.
    return found || stopped;
}

bool project_values(const char* project, int& mask) {
    prpja_row row{};
    return tw_scan_prefix(prpja_read, &row, kAuthoritySlot, 1, padded(project, 20).c_str(), [&] {
               // A 0 adds no bit and stops nothing here, but its row still counts as found and so
               // keeps the groups from being asked.
               mask |= authority_value(row.authority);
               return true;
           }) > 0;
}

void group_values(const std::string& user, int& mask) {
    std::vector<std::string> groups;
    prusg_row member{};
    tw_scan_prefix(prusg_read, &member, kAuthoritySlot, 1, user.c_str(), [&] {
        // The whole field is kept, padding included, so that a group's prefix does not match a
        // longer code that begins alike. The memberships are read to the end before the first
        // group's rows are scanned.
        groups.emplace_back(member.group_code, sizeof member.group_code);
        return true;
    });
    for (const std::string& group : groups) {
        bool last = false;
        prgpa_row row{};
        tw_scan_prefix(prgpa_read, &row, kAuthoritySlot, 1, group.c_str(), [&] {
            const int value = authority_value(row.authority);
            // The rest of this group's rows are still ORed in; only the groups after it are
            // skipped. With 0 and 2048 in one group, 2048 counts.
            if (value == 0) last = true;
            mask |= value;
            return true;
        });
        if (last) break;
    }
}

// The table of the rows awaiting authorisation of kind; 0 for another kind.
int pending_file(int kind) {
    if (kind == PR_KIND_CUSTOMER) return kCustomerPendingFile;
    if (kind == PR_KIND_SUPPLIER) return kSupplierPendingFile;
    return 0;
}

// Erases the code's row awaiting authorisation, read with its lock. 1 when
// it was erased; 0 when there is none (errcode MISSING) or it could not be
// read or erased (errcode the status).
int pending_erase(int file, const char* code) {
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%-8.8s", code ? code : "");
    char row[sizeof(slcustz_row)] = {};
    // One buffer serves both tables, which holds only while their rows are the same size.
    static_assert(sizeof(slcustz_row) == sizeof(plsuppu_row));
    if (!FileReadRetry(file, kPendingSlot, key, row, nullptr, user_present() ? 1 : 4, 0)) return 0;
    const int erased = FileErase(file, kPendingSlot);
    // Kept aside so that the unlock cannot replace the status of the erase, which cust_auth_delete
    // reads from errcode.
    const int status = errcode;
    tw_unlock(file, kPendingSlot);
    errcode = status;
    return erased;
}

}  // namespace

void pr_auth_check(const char* project) {
    if (!syskey_yes("PR_AUTH", "00")) {
        flags = INT_MAX;
        return;
    }
    int mask = 0;
    const std::string user = padded(ch_getuser().c_str(), 8);
    const bool given = project && !rtrim(project).empty();
    // The order of the two calls is the order of precedence. A source without rows leaves mask at
    // 0, so the next one starts clean.
    if (given && (user_values_up(user, project, mask) || project_values(project, mask))) {
        flags = mask;
        return;
    }
    group_values(user, mask);
    flags = mask;
}

int pr_auth_flags() { return flags; }

void pr_auth_forget() { flags = 0; }

// Asking for one project replaces the shared flags, so a later cust_supp_authorise starts from
// this project's mask.
long pr_auth_project(const char* project) {
    pr_auth_check(project ? project : "");
    return pr_auth_flags();
}

int pr_auth_may_reserve(const char* project) { return (pr_auth_project(project) & PR_AUTH_RESERVE) != 0 ? 1 : 0; }

bool pr_parent_project(char* project) {
    if (!project) return false;
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%-20.20s", project);
    project_record record{};
    // A failed read ends the climb just as a blank parent does, and project keeps its code in both
    // cases.
    if (!prpj_read(&record, 0, kAuthoritySlot, 'D', 1, key)) return false;
    const std::string parent(rtrim(std::string_view(record.row.prpjkey2_string, 20)));
    if (parent.empty()) return false;
    std::snprintf(project, 21, "%s", parent.c_str());
    return true;
}

int cust_supp_authorised(int kind, const char*, const char* code) {
    const int file = pending_file(kind);
    if (!file) {
        fpopmsg("unknown_code", kind);
        return 0;
    }
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%-8.8s", code ? code : "");
    char row[sizeof(slcustz_row)] = {};
    if (FileRead(file, kPendingSlot, 'D', 1, key, 0, row, 0)) return 0;
    // Only a code without a row is authorised: a read that failed for
    // another reason cannot show that.
    return errcode == MISSING ? 1 : 0;
}

int cust_user_authorised(const char* code) {
    return cust_supp_authorised(PR_KIND_CUSTOMER, ch_getuser().c_str(), code);
}

int supp_user_authorised(const char* code) {
    return cust_supp_authorised(PR_KIND_SUPPLIER, ch_getuser().c_str(), code);
}

int cust_supp_authorise(int kind, const char*, const char* code) {
    const int file = pending_file(kind);
    if (!file) {
        fpopmsg("unknown_code", kind);
        return 0;
    }
    const int bit = kind == PR_KIND_CUSTOMER ? PR_AUTH_CUSTOMERS : PR_AUTH_SUPPLIERS;
    // Flags that already carry the bit are used as they stand. Otherwise the check for a blank
    // project skips the user and project rows and asks the groups alone.
    if (!(flags & bit)) pr_auth_check("");
    if (!(flags & bit)) {
        fpopmsg(kind == PR_KIND_CUSTOMER ? "no_auth_cust_auth" : "no_auth_supp_auth", code ? code : "");
        return 0;
    }
    return pending_erase(file, code);
}

int cust_auth_delete(int kind, const char*, const char* code) {
    if (kind != PR_KIND_CUSTOMER) {
        fpopmsg("unknown_delete", kind);
        return PR_KIND_REFUSED;
    }
    dbi_transaction transaction;
    // A customer without an awaiting row may still have cross-references, so MISSING goes on. Any
    // other failure returns before the commit.
    if (!pending_erase(kCustomerPendingFile, code) && errcode != MISSING) return errcode;
    const int status = cust_project_xref_delete(code);
    if (status != 0) return status;
    const int committed = transaction.commit();
    return committed < 0 ? committed : 0;
}

int cust_project_xref_delete(const char* customer) {
    dbi_transaction transaction;
    int status = 0;
    prcpj_row row{};
    tw_scan_prefix(prcpj_read, &row, kAuthoritySlot, 1, padded(customer, 8).c_str(), [&] {
        if (prcpj_erase(kAuthoritySlot)) return true;
        // Taken inside the callback, before the end of the scan or the unlock can change errcode.
        status = errcode;
        return false;
    });
    // The scan may also have ended on a read error without a failed erase. ENDFILE and MISSING are
    // its normal ends, and the test must come before the unlock.
    if (status == 0 && errcode != ENDFILE && errcode != MISSING && errcode < 0) status = errcode;
    prcpj_unlock(kAuthoritySlot);
    if (status != 0) return status;
    const int committed = transaction.commit();
    return committed < 0 ? committed : 0;
}

int cust_project_xref_check(int kind, const char* customer) {
    if (kind != PR_KIND_CUSTOMER) {
        fpopmsg("unknown_code_cross", kind);
        return PR_KIND_REFUSED;
    }
    prcpj_row row{};
    // The callback stops at the first row, which still counts as found, so one row is enough to
    // answer.
    if (tw_scan_prefix(prcpj_read, &row, kAuthoritySlot, 1, padded(customer, 8).c_str(), [] { return false; }) == 0)
        return 0;
    allowkey({1, 9, 0});
    const int key = poplist({fmsg("project_cross_exist", rtrim(customer ? customer : ""))});
    allowkey({0});
    if (key == 9) cust_project_browse(kind, customer);
    return 1;
}

int cust_project_browse(int kind, const char* customer) {
    if (kind != PR_KIND_CUSTOMER) {
        fpopmsg("unknown_code_browse", kind);
        return PR_KIND_REFUSED;
    }
    const app_context_scope app("pr", "pa_proj_maint", 10);
    const int handle = prcpj_handle(3, kAuthoritySlot);
    if (handle < 0) return 0;
    const std::string from = padded(customer, 8);
    // In ASCII '~' sorts after letters and digits, so this bound lies behind the customer's
    // 20-character project codes and before the next customer's rows.
    const std::string to = from + std::string(21, '~');
    static prcpj_row row;
    // The static row keeps its contents between calls, so it is cleared before each browse.
    row = prcpj_row{};
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%s", from.c_str());
    BrTitle(fmsg("customer_projects", rtrim(customer ? customer : "")));
    brformat(1, fmsg("project"), BR_TEXT, 20, offsetof(prcpj_row, project));
    brrange(from.c_str(), to.c_str());
    browse(1, handle, key, sizeof row.customer + sizeof row.project, 1, &row, sizeof row);
    return 0;
}
