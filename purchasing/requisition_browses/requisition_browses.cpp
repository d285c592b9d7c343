/*
 * Lets a clerk pick a requisition from a screen browse and hands its number back in the caller's
 * buffer. poreq_browse_choose looks up the user's department, asks which browse is wanted and
 * passes control to poreq_browse_by_user or poreq_browse_by_project; poreq_browse_by_number stands
 * apart and applies no user filter. The first two share poreq_browse_row_passes as the one rule
 * for which rows show. The by-user browse reaches it through the file-wide current, which must be
 * set before the browse starts, while the project browse applies it as it fills a work table and
 * then browses that table.
 */
#include "purchasing/requisition_browses/requisition_browses.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/purchasing/purchase_enquiry/purchase_enquiry.h"
#include "common/purchasing/requisition_approval/requisition_approval.h"
#include "common/purchasing/requisitions/requisition_headers.h"
#include "extensions/purchasing.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/company_paths.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/po_line_coding.h"
#include "tables/requisition_headers.h"

namespace {

// Trailing blanks are cut, so a padded field and a short argument compare equal: "ABC" filled up
// to 8 characters gives the same text as a plain "ABC".
std::string text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// These four levels do not stand for one status: rows of differing status can show, so a status
// column is added and poreq_user_may_act decides on each row. Any other level is compared directly
// with current_status.
bool open_level(char level) { return level == '0' || level == 'E' || level == 'R' || level == 'P'; }

// The analysis code that carries the department: the one PODEPTCODE
// names, or the first with ledger analysis codes; -1 for none.
int department_field() {
    const int mode = po_dept_mode();
    if (mode >= 0) return mode;
    return using_pl_abc_analysis() ? 0 : -1;
}

// The result points into row and lives no longer than it. A field number outside 0 to 2, including
// the -1 for no department, gives an empty text, never a null pointer.
const char* department_of(const poreq_row& row) {
    switch (department_field()) {
        case 0: return row.analysis_code_1;
        case 1: return row.analysis_code_2;
        case 2: return row.analysis_code_3;
        default: return "";
    }
}

// The filter of the browse that runs: the row filter has no argument
// besides the row.
struct browse_filter {
    std::string user;
    std::string department;
    char level = '0';
    int mode = POREQ_BROWSE_PART;
    // One instance serves the whole process, so a second by-user browse started inside a running
    // one would replace the filter of the first.
    bool consolidation = false;
} current;

int row_filter(const char* row) {
    return poreq_browse_row_passes(row, current.user.c_str(), current.department.c_str(), current.level, current.mode,
                                   current.consolidation);
}

// Called by the browse for each cell it draws. The text is the status letter, a blank and the
// description padded or cut to 18 characters: 20 in all, within the column's 21.
int status_column(char* out, size_t size, const char* row) {
    const auto* h = reinterpret_cast<const poreq_row*>(row);
    std::snprintf(out, size, "%c %-18.18s", h->current_status, poreq_status_text(h->current_status));
    return 0;
}

int department_column(char* out, size_t size, const char* row) {
    std::snprintf(out, size, "%-10.10s", department_of(*reinterpret_cast<const poreq_row*>(row)));
    return 0;
}

// A zero date shows as an empty cell and is never handed to datconv.
int buyer_date_column(char* out, size_t size, const char* row) {
    const auto* h = reinterpret_cast<const poreq_row*>(row);
    std::snprintf(out, size, "%s", h->buyer_date ? datconv(h->buyer_date).c_str() : "");
    return 0;
}

// The consolidation mark of the requisition (poreqx1.m).
bool marked_for_consolidation(const poreq_row& row) {
    // The mark sits in the extension record, not in the row the browse holds, so the requisition
    // is read again by number through a handle of its own, which closes on return. That costs an
    // open and a read for each row tested.
    char dir[512] = "";
    co_path("", "POFILESDD", dir, sizeof dir);
    const dbi_handle t(dbi_open((std::string(dir) + "poreq.m").c_str(), 0, 0, 0));
    if (!t.ok()) return false;
    poreq_row stored{};
    poreq_x ext{};
    char key[POREQ_NUMBER_LEN + 1];
    std::snprintf(key, sizeof key, "%-10.10s", row.requisition_number);
    FXMarkColumns(POREQ_FILE, -1);
    FileReadx(POREQ_FILE, 1, t.get(), 'D', 1, key, 0, &stored, &ext, 0, sizeof stored, sizeof ext);
    // FileReadx reports through the global errcode, which has to be looked at before another call
    // can change it. A failed read counts as not marked.
    return errcode >= 0 && ext.consolidated[0] == 'y';
}

// Declares the columns shared by the browses over the row buffer.
int declare_columns(poreq_row& row, char level, int first) {
    int c = first;
    BrFormat(c++, fmsg("requisition"), BR_TEXT, 10, 0, row.requisition_number);
    if (open_level(level)) {
        BrFormat(c, fmsg("status"), BR_TEXT, 21, 0, row.requisition_number);
        // The callback supplies the cell's text; the field given to BrFormat just above is a
        // placeholder. The department and buyer date columns work the same way. The number moves
        // on only in this second call, so both calls name the same column.
        brfmtfld(c++, status_column);
    }
    BrFormat(c, fmsg("dept"), BR_TEXT, 10, 0, row.analysis_code_1);
    brfmtfld(c++, department_column);
    BrFormat(c++, fmsg("description"), BR_TEXT, 20, 0, row.description);
    BrFormat(c++, fmsg("reqdate"), BR_TEXT, 8, 0, row.required_date);
    BrFormat(c++, fmsg("paper"), BR_TEXT, 10, 0, row.paper_number);
    BrFormat(c++, fmsg("requisition_value"), BR_NUMBER, 12, syskey_int("LOCALDEC", "11"), &row.total_cost, 8);
    BrFormat(c++, fmsg("next_id"), BR_TEXT, 8, 0, row.next_id);
    BrFormat(c++, fmsg("req_id"), BR_TEXT, 8, 0, row.requisitioner);
    BrFormat(c++, fmsg("alpha_code"), BR_TEXT, 8, 0, row.supplier_alpha);
    BrFormat(c++, fmsg("supplier_code"), BR_TEXT, 8, 0, row.supplier_code);
    BrFormat(c++, fmsg("supplier_name"), BR_TEXT, 32, 0, row.supplier_name);
    BrFormat(c++, fmsg("pl_code"), BR_TEXT, 8, 0, row.pl_company);
    BrFormat(c++, fmsg("nl_code"), BR_TEXT, 16, 0, row.nl_company);
    BrFormat(c++, fmsg("order"), BR_TEXT, 10, 0, row.purchase_order);
    BrFormat(c++, fmsg("buyer_id"), BR_TEXT, 8, 0, row.buyer_id);
    BrFormat(c, fmsg("buyer_date"), BR_TEXT, 8, 0, row.buyer_id);
    brfmtfld(c++, buyer_date_column);
    BrFormat(c++, fmsg("comment"), BR_TEXT, 60, 0, row.comment);
    return c - 1;
}

// An SQL literal of value, or false when it cannot be one.
bool literal(const std::string& value, std::string* out) {
    char quoted[128];
    // A zero byte inside value would end c_str() early and the condition would compare a shortened
    // text, so such a value is refused. A level of '\0' fails here too.
    if (value.find('\0') != std::string::npos || DBStringToSQL(quoted, sizeof quoted, value.c_str(), -1) < 0)
        return false;
    *out = std::string("'") + quoted + "'";
    return true;
}

}  // namespace

int poreq_user_dept(const char* user, char* department) {
    char row[POUSER_ROW] = {};
    const int found = pouser_read(user, row);
    // The code is 10 bytes at offset 68 and may fill them without a terminator, hence strnlen. The
    // caller's buffer gets exactly 10 characters and the terminator, so an unknown user leaves ten
    // blanks, which the filter trims to "no department".
    std::snprintf(department, 11, "%-10.10s", found ? std::string(row + 68, strnlen(row + 68, 10)).c_str() : "");
    return found ? 1 : 0;
}

int poreq_browse_row_passes(const void* data, const char* user, const char* department, char level, int mode,
                            bool consolidation) {
    const auto& row = *static_cast<const poreq_row*>(data);
    // The trimmed copies serve the comparisons here; poreq_user_may_act gets user as the caller
    // passed it.
    const std::string u = text(user ? user : "", POREQ_USER_LEN);
    const std::string d = text(department ? department : "", 10);
    if (open_level(level)) {
        // At an open level "part" means requisitions the user raised himself, and an empty user
        // drops that test. "Full" narrows to the department, unless PQUSERHIER is set or no
        // department is known. The consolidation flag has no effect at these levels.
        if (mode == POREQ_BROWSE_PART) {
            if (!u.empty() && text(row.requisitioner, POREQ_USER_LEN) != u) return 0;
        } else if (!syskey_yes("PQUSERHIER", "00") && !d.empty()) {
            if (text(department_of(row), 10) != d) return 0;
        }
        return poreq_user_may_act(level, user, row) ? 1 : 0;
    }
    // The status is compared first because it costs nothing, while the consolidation test below
    // opens a file.
    if (row.current_status != level) return 0;
    // With consolidation the mark takes the place of the user's right to act: poreq_user_may_act
    // is not asked at all.
    if (consolidation) {
        if (!marked_for_consolidation(row)) return 0;
    } else if (!poreq_user_may_act(level, user, row)) {
        return 0;
    }
    if (mode == POREQ_BROWSE_PART) {
        // Unlike the open-level test, an empty user is not let through here: he matches only rows
        // whose requisitioner is blank as well.
        if (consolidation) return text(row.requisitioner, POREQ_USER_LEN) == u ? 1 : 0;
        // A row with no next user named concerns everyone, so it passes; one that names a next
        // user shows only to him.
        const std::string next = text(row.next_id, POREQ_USER_LEN);
        if (!next.empty() && next != u) return 0;
    }
    return 1;
}

int poreq_browse_by_user(int handle, char* number, const char* user, const char* department, char level, int mode,
                         bool consolidation) {
    const app_context_scope app("pq", "requisition_browse", 10);
    // Must come before the first call of row_filter, which happens in the search for the start
    // row, ahead of the browse itself.
    current = {text(user ? user : "", POREQ_USER_LEN), text(department ? department : "", 10), level, mode,
               consolidation};
    // On an SQL table the condition only cuts down the rows fetched. The row filter still tests
    // each one, so the condition may be wider than the filter but must never leave out a row the
    // filter would pass.
    const bool sql = DBIsTablefd(handle) == 1;
    poreq_row row{};
    char key[64] = {};
    if (sql) {
        std::string condition;
        std::string value;
        bool ok = true;
        if (open_level(level)) {
            if (mode == POREQ_BROWSE_PART && !current.user.empty()) {
                ok = literal(current.user, &value);
                // A failed literal leaves value empty and the condition incomplete; ok then stops
                // it from reaching DBFilter.
                condition = "requisitioner = " + value;
            } else if (mode == POREQ_BROWSE_FULL && !syskey_yes("PQUSERHIER", "00") && !current.department.empty() &&
                       po_dept_mode() >= 0) {
                ok = literal(current.department, &value);
                // The mode counts from 0 and the columns from 1: mode 1 gives analysis_code_2.
                // When the department field comes from the fallback in department_field instead,
                // the mode is negative, no condition is set and the row filter does the narrowing.
                condition = "analysis_code_" + std::to_string(po_dept_mode() + 1) + " = " + value;
            }
        } else {
            ok = literal(std::string(1, level), &value);
            condition = "current_status = " + value;
        }
        if (!ok || DBFilter(handle, condition.c_str()) < 0) er_fatal(fmsg("unknown_error"));
    } else if (!open_level(level) && mode == POREQ_BROWSE_FULL) {
        // In part mode no such filter is set; the key range and the row filter hold the browse to
        // the status there.
        dbi_deffltr(handle, "current_status", DBI_EQ, std::string(1, level).c_str());
    }
    // The browse walks key 2, which begins with the status; it starts at
    // the given requisition, or after the last row when that one and every
    // row after it fail the filter.
    const std::string start = text(number ? number : "", POREQ_NUMBER_LEN);
    if (!start.empty()) {
        char k[POREQ_NUMBER_LEN + 1];
        std::snprintf(k, sizeof k, "%-10.10s", start.c_str());
        // The search goes by key 1, the requisition number, padded to 10 as stored: "123" is
        // looked up with seven blanks after it. If that number is not found, the next one in order
        // is taken, and rows the filter refuses are passed over.
        int status = dbi_read(handle, DBI_EQUAL, k, 1, 0, &row, sizeof row);
        if (status < 0) status = dbi_read(handle, DBI_NEXT, k, 1, 0, &row, sizeof row);
        while (status >= 0 && !row_filter(reinterpret_cast<const char*>(&row)))
            status = dbi_read(handle, DBI_NEXT, k, 1, 0, &row, sizeof row);
        if (status >= 0) {
            // The start key for key 2 is the row's first byte, the status, followed by the
            // 10-character number: the 11 bytes that browse is told to use.
            std::memcpy(key, &row, 1);
            std::snprintf(key + 1, sizeof key - 1, "%s", row.requisition_number);
        } else {
            // Bytes of 0xff sort after any status and number, which puts the start behind the last
            // row.
            std::memset(key, '\xff', 12);
        }
    }
    if (!open_level(level)) {
        char from[2] = {level, '\0'};
        // '~' sorts after digits and letters in ASCII, so for status 'A' the range "A" to "A~"
        // takes in the numbers filed under A and stops before the next status.
        char to[3] = {level, '~', '\0'};
        brrange(from, to);
    }
    const int columns = declare_columns(row, level, 1);
    // The row is far wider than the screen: the number stays while the
    // clerk scrolls to the supplier, the order and the comment.
    BrHbrowse(1);
    BrSelrec(row_filter);
    const int ended = browse(columns, handle, key, 11, 2, &row, sizeof row);
    // The handle belongs to the caller, who would otherwise go on reading through this filter. The
    // second test has to stay the same as the one under which dbi_deffltr was called.
    if (sql) DBFilter(handle, "");
    else if (!open_level(level) && mode == POREQ_BROWSE_FULL) dbi_clrfltr(handle);
    // browse leaves the chosen row in row. On any other ending number keeps what the caller put
    // there.
    if (ended == 9 && number) {
        std::snprintf(number, POREQ_NUMBER_LEN + 1, "%s", row.requisition_number);
        return 1;
    }
    return 0;
}

namespace {

// A row of the project work table.
#pragma pack(push, 1)
struct project_row {
    // Project, status and coding key take 20 + 1 + 30 = 51 bytes and together form the table's
    // key, so rows sort by project, then status, then requisition line. These three fields have no
    // terminators of their own; the zero byte at offset 51 ends the run.
    char project[20];
    char status;
    char coding_key[30];
    char terminator;
    char requisition[11];
    char status_text[21];
    char department[11];
    char description[21];
    char required[9];
    char paper[11];
    double value;
    char next_id[9];
    char requisitioner[9];
    char alpha[9];
    char supplier[9];
    char supplier_name[33];
    char pl_company[9];
    char nl_company[17];
    char order[11];
    char buyer[9];
    char buyer_date[9];
    char comment[61];
};
#pragma pack(pop)
// The record length given to dbi_create is sizeof, so the layout must not shift. Packing keeps it
// at 329; with 8-byte alignment of the double it would be rounded up to 336.
static_assert(sizeof(project_row) == 329);
static_assert(offsetof(project_row, requisition) == 52);
static_assert(offsetof(project_row, value) == 136);
static_assert(offsetof(project_row, comment) == 268);

// Has to match the span from project to coding_key; it also sizes the start key in
// poreq_browse_by_project.
constexpr int PROJECT_KEY_LEN = 51;

void fill_project_row(project_row& w, const ponlext_row& code, const poreq_row& h) {
    // Clearing first sets the terminator after the key, and leaves buyer_date empty when the
    // requisition has no date.
    w = project_row{};
    std::memcpy(w.project, code.project_code, sizeof w.project);
    w.status = h.current_status;
    std::memcpy(w.coding_key, code.coding_key, sizeof w.coding_key);
    std::snprintf(w.requisition, sizeof w.requisition, "%-10.10s", h.requisition_number);
    std::snprintf(w.status_text, sizeof w.status_text, "%c %-18.18s", h.current_status,
                  poreq_status_text(h.current_status));
    std::snprintf(w.department, sizeof w.department, "%-10.10s", department_of(h));
    std::snprintf(w.description, sizeof w.description, "%s", h.description);
    std::snprintf(w.required, sizeof w.required, "%s", h.required_date);
    std::snprintf(w.paper, sizeof w.paper, "%s", h.paper_number);
    w.value = h.total_cost;
    // User ids are trimmed and then set to the right: "ABC" becomes five blanks and ABC. The
    // requisition number and department are set to the left.
    std::snprintf(w.next_id, sizeof w.next_id, "%8.8s", text(h.next_id, POREQ_USER_LEN).c_str());
    std::snprintf(w.requisitioner, sizeof w.requisitioner, "%8.8s", text(h.requisitioner, POREQ_USER_LEN).c_str());
    std::snprintf(w.alpha, sizeof w.alpha, "%s", h.supplier_alpha);
    std::snprintf(w.supplier, sizeof w.supplier, "%s", h.supplier_code);
    std::snprintf(w.supplier_name, sizeof w.supplier_name, "%s", h.supplier_name);
    std::snprintf(w.pl_company, sizeof w.pl_company, "%s", h.pl_company);
    std::snprintf(w.nl_company, sizeof w.nl_company, "%s", h.nl_company);
    std::snprintf(w.order, sizeof w.order, "%s", h.purchase_order);
    std::snprintf(w.buyer, sizeof w.buyer, "%s", h.buyer_id);
    if (h.buyer_date) std::snprintf(w.buyer_date, sizeof w.buyer_date, "%s", datconv(h.buyer_date).c_str());
    std::snprintf(w.comment, sizeof w.comment, "%s", h.comment);
}

// The work table of one project browse: made afresh, dropped when the
// browse is left by any way.
class project_work_table {
public:
    // A constructor that gives up early leaves the handle unopened, and the caller finds out by
    // testing handle() for a negative value. The name keeps the last five digits of the unique
    // number: 123456 gives pq23456.t.
    project_work_table() {
        char name[24];
        std::snprintf(name, sizeof name, "pq%05ld.t", uniqueno() % 100000);
        if (!buildpath(path_, "WORKDD", name) || !path_[0]) return;
        // A table of that name is what a run killed before its end left.
        dbi_drop(path_, 0, 0);
        // The single key starts at offset 0 and spans the 51 key bytes of project_row.
        if (dbi_create(path_, 0, sizeof(project_row), -1, 0, {{0, PROJECT_KEY_LEN}}) != 0) return;
        handle_.reset(dbi_open(path_, 2, 0, 1));
    }
    ~project_work_table() {
        handle_.reset();  // closed before the drop
        // An empty path means no name was ever built, so there is nothing to drop. A table that
        // was created but could not be opened is still removed.
        if (path_[0]) dbi_drop(path_, 0, 0);
    }
    // Two copies would both drop the same table, the first while the second still had it open.
    project_work_table(const project_work_table&) = delete;
    project_work_table& operator=(const project_work_table&) = delete;
    int handle() const { return handle_.get(); }
    const char* path() const { return path_; }

private:
    char path_[512] = {};
    dbi_handle handle_;
};

}  // namespace

int poreq_browse_by_project(const char* project, char* number, const char* user, const char* department, char level,
                            int mode, bool consolidation) {
    const app_context_scope app("pq", "requisition_browse", 10);
    // The table lives as long as this object, so each return below, the one after a failed write
    // included, closes and drops it.
    const project_work_table work;
    if (work.handle() < 0) {
        fpopmsg("no_workfile");
        return 0;
    }
    char dir[512] = "";
    co_path("", "POFILESDD", dir, sizeof dir);
    const dbi_handle heads(dbi_open((std::string(dir) + "poreq.m").c_str(), 0, 0, 0));
    const dbi_handle codes(dbi_open((std::string(dir) + "ponlext.m").c_str(), 0, 0, 0));
    // If either file cannot be opened the work table stays empty and the browse comes up without
    // rows.
    if (heads.ok() && codes.ok()) {
        // Requisition lines are the coding rows whose key begins with 'R'. The exact read is a
        // first try; DBI_NEXT then moves to the first key after "R", and the loop ends at the
        // first key with another letter.
        char at[64] = "R";
        ponlext_row code{};
        int status = dbi_read(codes.get(), DBI_EQUAL, at, 1, 0, &code, sizeof code);
        if (status < 0) status = dbi_read(codes.get(), DBI_NEXT, at, 1, 0, &code, sizeof code);
        for (; status >= 0 && code.coding_key[0] == 'R';
             status = dbi_read(codes.get(), DBI_NEXT, at, 1, 0, &code, sizeof code)) {
            char key[POREQ_NUMBER_LEN + 1];
            // The 10 characters after the 'R' are the requisition number. A requisition with
            // several coding rows is read and tested once for each and can show several times.
            std::snprintf(key, sizeof key, "%.10s", code.coding_key + 1);
            poreq_row h{};
            // A coding row without its header is skipped; continue still runs the loop's read of
            // the next coding row.
            if (dbi_read(heads.get(), DBI_EQUAL, key, 1, 0, &h, sizeof h) < 0) continue;
            if (!poreq_browse_row_passes(&h, user, department, level, mode, consolidation)) continue;
            project_row w;
            fill_project_row(w, code, h);
            if (dbi_write(work.handle(), &w, sizeof w, 0) < 0) {
                fpopmsg("no_workfile");
                return 0;
            }
        }
    }
    project_row row{};
    char key[PROJECT_KEY_LEN + 1] = {};
    // The project text only sets where the browse starts. Rows of other projects are in the table
    // too and can be scrolled to.
    std::snprintf(key, sizeof key, "%s", project ? project : "");
    int c = 1;
    BrFormat(c++, fmsg("project_code"), BR_TEXT, 20, 0, row.project);
    BrFormat(c++, fmsg("requisition"), BR_TEXT, 10, 0, row.requisition);
    if (open_level(level)) BrFormat(c++, fmsg("status"), BR_TEXT, 20, 0, row.status_text);
    BrFormat(c++, fmsg("dept"), BR_TEXT, 10, 0, row.department);
    BrFormat(c++, fmsg("description"), BR_TEXT, 20, 0, row.description);
    BrFormat(c++, fmsg("reqdate"), BR_TEXT, 8, 0, row.required);
    BrFormat(c++, fmsg("paper"), BR_TEXT, 10, 0, row.paper);
    BrFormat(c++, fmsg("requisition_value"), BR_NUMBER, 12, syskey_int("LOCALDEC", "11"), &row.value, 8);
    BrFormat(c++, fmsg("next_id"), BR_TEXT, 8, 0, row.next_id);
    BrFormat(c++, fmsg("req_id"), BR_TEXT, 8, 0, row.requisitioner);
    BrFormat(c++, fmsg("alpha_code"), BR_TEXT, 8, 0, row.alpha);
    BrFormat(c++, fmsg("supplier_code"), BR_TEXT, 8, 0, row.supplier);
    BrFormat(c++, fmsg("supplier_name"), BR_TEXT, 32, 0, row.supplier_name);
    BrFormat(c++, fmsg("pl_code"), BR_TEXT, 8, 0, row.pl_company);
    BrFormat(c++, fmsg("nl_code"), BR_TEXT, 16, 0, row.nl_company);
    BrFormat(c++, fmsg("order"), BR_TEXT, 10, 0, row.order);
    BrFormat(c++, fmsg("buyer_id"), BR_TEXT, 8, 0, row.buyer);
    BrFormat(c++, fmsg("buyer_date"), BR_TEXT, 8, 0, row.buyer_date);
    // c is not raised after the last column, so it is the column count passed to browse: 19 at an
    // open level, 18 otherwise.
    BrFormat(c, fmsg("comment"), BR_TEXT, 60, 0, row.comment);
    // Two columns stay in place here, the project code and the requisition number.
    BrHbrowse(2);
    const int ended = browse(c, work.handle(), key, PROJECT_KEY_LEN, 1, &row, sizeof row);
    // The key that ended the browse is cleared from the globals so that the caller does not meet
    // it again; ended already holds the outcome.
    fnkey = gotkey = 0;
    if (ended == 9 && number) {
        std::snprintf(number, POREQ_NUMBER_LEN + 1, "%.10s", row.requisition);
        return -1;
    }
    return 0;
}

int poreq_browse_choose(char* number, const char* user, char level, bool consolidation) {
    const app_context_scope app("pq", "requisition_browse", 10);
    char department[11] = "";
    // An empty user is allowed and skips the lookup: the department stays empty, and the filter
    // then does not narrow by it.
    if (!text(user ? user : "", POREQ_USER_LEN).empty() && !poreq_user_dept(user, department)) {
        fpopmsg("invalid_user", text(user, POREQ_USER_LEN));
        return 0;
    }
    char dir[512] = "";
    co_path("", "POFILESDD", dir, sizeof dir);
    const dbi_handle table(dbi_open((std::string(dir) + "poreq.m").c_str(), 0, 0, 0));
    if (!table.ok()) return 0;
    // The project entry comes last in the menu, so the answers for the first two stay the same
    // whether or not it is offered.
    const bool projects = using_da0930() && syskey_yes("PR_INSTAL", "00");
    const int answer = projects ? pcselbrw({"part_browse", "full_browse", "project_code"})
                                : pcselbrw({"part_browse", "full_browse"});
    // The answers count from 2 in menu order: 2 is part, 3 full, 4 project. They are not the mode
    // constants, where 4 means part and 2 means full. The project browse reports a choice as -1,
    // turned into 1 here.
    if (answer == 4)
        return poreq_browse_by_project("", number, user, department, level, POREQ_BROWSE_FULL, consolidation) ? 1 : 0;
    if (answer == 2) return poreq_browse_by_user(table.get(), number, user, department, level, POREQ_BROWSE_PART,
                                                 consolidation);
    if (answer == 3) return poreq_browse_by_user(table.get(), number, user, department, level, POREQ_BROWSE_FULL,
                                                 consolidation);
    return 0;
}

bool poreq_browse_by_number(char kind, char* number) {
    const app_context_scope app("pq", "requisition_browse", 10);
    char dir[512] = "";
    co_path("", "POFILESDD", dir, sizeof dir);
    const dbi_handle table(dbi_open((std::string(dir) + "poreq.m").c_str(), 0, 0, 0));
    if (!table.ok()) return false;
    poreq_row row{};
    char key[POREQ_NUMBER_LEN + 2] = {};
    std::snprintf(key, sizeof key, "%s", number ? number : "");
    // The kind decides three things that must agree: which column leads, which key is walked (1
    // for the requisition number, 3 for the paper number) and which field goes back to the caller.
    const bool by_number = kind == 'R';
    BrFormat(1, fmsg(by_number ? "requisition" : "paper"), BR_TEXT, 10, 0,
             by_number ? row.requisition_number : row.paper_number);
    BrFormat(2, fmsg(by_number ? "paper" : "requisition"), BR_TEXT, 10, 0,
             by_number ? row.paper_number : row.requisition_number);
    BrFormat(3, fmsg("status"), BR_TEXT, 21, 0, row.requisition_number);
    brfmtfld(3, status_column);
    BrFormat(4, fmsg("description"), BR_TEXT, 20, 0, row.description);
    BrFormat(5, fmsg("supplier_name"), BR_TEXT, 32, 0, row.supplier_name);
    BrHbrowse(1);
    const int ended = browse(5, table.get(), key, 10, by_number ? 1 : 3, &row, sizeof row);
    // Without a buffer for the number the result is false even when a row was chosen.
    if (ended != 9 || !number) return false;
    std::snprintf(number, POREQ_NUMBER_LEN + 1, "%s", by_number ? row.requisition_number : row.paper_number);
    return true;
}
