/*
 * Puts up full-screen pick lists over the inter-entity tables and copies the key of the chosen row
 * into the caller's buffer. Each entry point sets its application context, opens its table,
 * describes the columns as offsets into the row struct, sets any row filter and title, then runs
 * browse, where an ending key of 9 (F9) means a choice was made. The company lists share one
 * routine and differ in filter, title and what they return. The working directory for the company
 * pick travels to its filter through a file-level string, set just before the browse and cleared
 * after it.
 */
#include "common/postings/inter_entity/ie_browses.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/postings/inter_entity/ie_companies.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/services/using.h"
#include "tables/inter_entity.h"

namespace {

constexpr int AUDIT_LONG_NAMES_FILE = 583;  // ieauhdrx1.m

// The offsets hold for iecodet_row alone, so the browse must be given a row of that type, and its
// column count of 8 must change along with this list.
void company_columns() {
    brformat(1, fmsg("company_code"), BR_TEXT, 3, offsetof(iecodet_row, company_code));
    brformat(2, fmsg("description"), BR_TEXT, 40, offsetof(iecodet_row, description));
    brformat(3, fmsg("pseudo_co_ind"), BR_TEXT, 1, offsetof(iecodet_row, pseudo_co_ind));
    brformat(4, fmsg("pseudo_co"), BR_TEXT, 3, offsetof(iecodet_row, pseudo_co));
    brformat(5, fmsg("wd_co"), BR_TEXT, 8, offsetof(iecodet_row, wd_co));
    brformat(6, fmsg("machine_code"), BR_TEXT, 3, offsetof(iecodet_row, machine_code));
    brformat(7, fmsg("auto_post_ind"), BR_TEXT, 1, offsetof(iecodet_row, auto_post_ind));
    brformat(8, fmsg("account_type"), BR_TEXT, 3, offsetof(iecodet_row, account_type));
}

// The working directory the company pick keeps to ("" for every one).
std::string g_pick_wd;

// The filter receives nothing but the raw row, so the directory to match comes from g_pick_wd. The
// field is trimmed before comparing, so the string must hold no padding.
int pick_row(const char* row) {
    if (g_pick_wd.empty()) return 1;
    const auto* c = reinterpret_cast<const iecodet_row*>(row);
    return rtrim(field_text(c->wd_co, 8)) == g_pick_wd ? 1 : 0;
}

// Tests for N rather than for "not Y": a row whose indicator is blank or anything else appears in
// neither the real nor the pseudo list.
int real_row(const char* row) {
    const char p = reinterpret_cast<const iecodet_row*>(row)->pseudo_co_ind[0];
    return p == 'N' || p == 'n' ? 1 : 0;
}

int pseudo_row(const char* row) {
    const char p = reinterpret_cast<const iecodet_row*>(row)->pseudo_co_ind[0];
    return p == 'Y' || p == 'y' ? 1 : 0;
}

// Browses the companies with the row filter: the ending key, the chosen
// code copied into code after F9.
int company_browse(int slot, char* code, const std::string& title, br_filter_fn filter) {
    const int handle = FileOpen(IE_FILE_COMPANIES, slot);
    // 0 is also what callers take as no choice, so a table that fails to open looks like a
    // cancelled browse.
    if (handle < 0) return 0;
    iecodet_row row{};
    char key[RECORD_KEY_MAX] = {};
    // The starting key is padded to the three-character key width: "A" becomes "A" and two blanks,
    // and a null code gives three blanks.
    std::snprintf(key, sizeof key, "%-3.3s", code ? code : "");
    company_columns();
    if (filter) BrSelrec(filter);
    BrTitle(title);
    const int k = browse(8, handle, key, 3, 1, &row, sizeof row);
    // The buffer needs 4 bytes, three for the code and one for the terminator. Any other ending
    // key leaves it as it was.
    if (k == 9 && code) std::snprintf(code, 4, "%s", std::string(rtrim(field_text(row.company_code))).c_str());
    return k;
}

// Lists a transaction only with status P and route status S or E; P with a blank route status is
// left out.
int export_row(const char* row) {
    const auto* a = reinterpret_cast<const ieauhdr_row*>(row);
    return a->trans_status == 'P' && (a->route_status == 'S' || a->route_status == 'E') ? 1 : 0;
}

int exported_file_row(const char* row) {
    const auto* a = reinterpret_cast<const ieauhdr_row*>(row);
    return a->trans_status == 'P' && !rtrim(field_text(a->out_ascii_file)).empty() ? 1 : 0;
}

// The long name of the transfer file that carried the transaction.
std::string long_file_name(const ieauhdr_row& a) {
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%-10.10s", a.trans_seqno);
    char x[64] = {};
    // The lookup runs while a browse is drawing rows, and a transaction may have no long-name
    // record. Restoring errcode keeps that miss from showing up as an error to the code around it.
    const int saved = errcode;
    const int handle = FileOpen(AUDIT_LONG_NAMES_FILE, 3);
    const bool found = handle >= 0 && dbi_read(handle, DBI_EQUAL, key, 1, 0, x, FileRecLen(AUDIT_LONG_NAMES_FILE)) >= 0;
    errcode = saved;
    // Falls back to the short name in the audit header when no long-name record is found.
    return found ? std::string(rtrim(field_text(x + 34, 18))) : std::string(rtrim(field_text(a.out_ascii_file)));
}

int long_name_column(char* out, size_t size, const char* row) {
    std::snprintf(out, size, "%s", long_file_name(*reinterpret_cast<const ieauhdr_row*>(row)).c_str());
    return 0;
}

}  // namespace

int ie_company_pick(int slot, char* code, const char* filter) {
    app_context_scope app("ie", "ie_company_details", 0);
    const std::string f(rtrim(filter ? filter : ""));
    // "ALL" empties the string, which lets every row through; a blank or null filter means the
    // current working directory; anything else is cut to the 8 characters of wd_co, so
    // "ACCOUNTS01" matches "ACCOUNTS".
    g_pick_wd = f == "ALL" ? "" : f.empty() ? std::string(rtrim(field_text(_wdname, 8))) : f.substr(0, 8);
    const int k = company_browse(slot, code, fmsg("ie_co_c2_code_br", f), pick_row);
    g_pick_wd.clear();
    return k == 9 ? -1 : 0;
}

int ie_company_browse(char* code) {
    app_context_scope app("ie", "system", 0);
    return company_browse(1, code, fmsg("company_browse"), real_row) == 9 ? -1 : 0;
}

// Returns the ending key itself, not -1 or 0: callers test for 9. With no filter, real and pseudo
// companies are both listed.
int ie_company_code_browse(int slot, char* code) {
    app_context_scope app("ie", "ie_company_details", 0);
    return company_browse(slot, code, fmsg("ie_comp_code_browse"), nullptr);
}

int ie_pseudo_browse(int slot, char* code) {
    app_context_scope app("ie", "ie_company_details", 0);
    return company_browse(slot, code, fmsg("ie_pseudo_browse"), pseudo_row);
}

int ie_machine_browse(int slot, char* code) {
    app_context_scope app("ie", "ie_machine_details", 0);
    const int handle = FileOpen(IE_FILE_MACHINES, slot);
    if (handle < 0) return 0;
    iemcdet_row row{};
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%-3.3s", code ? code : "");
    brformat(1, fmsg("machine_code"), BR_TEXT, 3, offsetof(iemcdet_row, machine_code));
    brformat(2, fmsg("description"), BR_TEXT, 40, offsetof(iemcdet_row, description));
    BrTitle(fmsg("machine_code_browse"));
    if (browse(2, handle, key, 3, 1, &row, sizeof row) != 9) return 0;
    if (code) std::snprintf(code, 4, "%s", std::string(rtrim(field_text(row.machine_code))).c_str());
    return -1;
}

int ie_trans_type_browse(int slot, char* type) {
    app_context_scope app("ie", "ie_column_mapping", 0);
    const int handle = FileOpen(IE_FILE_CM_TYPES, slot);
    if (handle < 0) return 0;
    iecmtyp_row row{};
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%-3.3s", type ? type : "");
    brformat(1, fmsg("trans_type"), BR_TEXT, 3, offsetof(iecmtyp_row, trans_type));
    brformat(2, fmsg("description"), BR_TEXT, 40, offsetof(iecmtyp_row, description));
    BrTitle(fmsg("trans_type_browse"));
    if (browse(2, handle, key, 3, 1, &row, sizeof row) != 9) return 0;
    if (type) std::snprintf(type, 4, "%s", std::string(rtrim(field_text(row.trans_type))).c_str());
    return -1;
}

int ie_export_trans_pick(char selected[20][11]) {
    app_context_scope app("ie", "ie_exp_tran_br", 0);
    const int handle = FileOpenx(IE_FILE_AUDIT_HEADER, 1, 0);
    if (handle < 0) return 0;
    ieauhdr_row row{};
    char key[RECORD_KEY_MAX] = {};
    brformat(1, fmsg("trans_seqno"), BR_TEXT, 10, offsetof(ieauhdr_row, trans_seqno));
    brformat(2, fmsg("trans_key"), BR_TEXT, 32, offsetof(ieauhdr_row, trans_key));
    brformat(3, fmsg("trans_type"), BR_TEXT, 3, offsetof(ieauhdr_row, trans_type));
    brformat(4, fmsg("route_status"), BR_TEXT, 1, offsetof(ieauhdr_row, route_status));
    brformat(5, fmsg("create_date"), BR_TEXT, 8, offsetof(ieauhdr_row, create_date));
    brformat(6, fmsg("out_ascii_file"), BR_TEXT, 12, offsetof(ieauhdr_row, out_ascii_file));
    brformat(7, fmsg("out_ascii_date"), BR_TEXT, 8, offsetof(ieauhdr_row, out_ascii_date));
    BrSelrec(export_row);
    BrSelect(0, 20);
    BrTitle(fmsg("ie_exp_tran_br"));
    if (browse(7, handle, key, 10, 1, &row, sizeof row) != 9) return 0;
    // Fills all 20 entries, each padded to 10 characters plus a terminator, so an empty key
    // arrives as ten blanks, not as an empty string.
    for (int i = 0; i < 20; ++i) std::snprintf(selected[i], 11, "%-10.10s", brselkey(i));
    return -1;
}

int ie_export_file_pick(char* name) {
    app_context_scope app("ie", "ie_exp_ascii_br", 0);
    const int handle = FileOpenx(IE_FILE_AUDIT_HEADER, 1, 0);
    if (handle < 0) return 0;
    ieauhdr_row row{};
    char key[RECORD_KEY_MAX] = {};
    const bool long_names = using_ie_da0582();
    brformat(1, fmsg("out_ascii_file"), BR_TEXT, long_names ? 17 : 12, offsetof(ieauhdr_row, out_ascii_file));
    // The column is still declared on the short name's offset; this callback supplies the longer
    // text shown in its place.
    if (long_names) brfmtfld(1, long_name_column);
    brformat(2, fmsg("out_ascii_date"), BR_TEXT, 8, offsetof(ieauhdr_row, out_ascii_date));
    BrSelrec(exported_file_row);
    // Many transactions can share one transfer file. The 12 is the width of out_ascii_file and the
    // key length given to browse.
    BrNodupl(12);
    BrTitle(fmsg("ie_exp_ascii_br"));
    if (browse(2, handle, key, 12, 6, &row, sizeof row) != 9) return 0;
    // The chosen row holds just the short name, so the long one is looked up again by its
    // transaction number.
    const std::string chosen = long_names ? long_file_name(row) : std::string(rtrim(field_text(row.out_ascii_file)));
    if (name) std::snprintf(name, 18, "%s", chosen.c_str());
    return -1;
}
