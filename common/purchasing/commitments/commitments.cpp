/*
 * Turns the company's system keys into commitment decisions: when a document commits, which tables
 * a posting opens and which period it falls in. The keys are looked up at each call, except the
 * commitment point behind the status check, which is kept in a variable until a company open
 * resets it. Opened handles go back through the caller's pointers, so closing them is the caller's
 * duty. The period and the header stamp are written straight into buffers the caller provides.
 */
#include "common/purchasing/commitments/commitments.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/ledger_services/vote_settings.h"
#include "common/purchasing/purchase_settings/purchase_settings.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/db/company_forgets.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/company_paths.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"

namespace {

constexpr int NLCOHIS_FILE = 725;
constexpr int NLCOHISG_FILE = 981;
constexpr int PRCO_FILE = 385;
constexpr int PRCOG_FILE = 982;
constexpr int COMMIT_SLOT = 2;
// Offsets count from the start of the row itself; code holding the row behind its prefix letter
// has to add 1.
constexpr int REQ_COMPANY = 62;      // purchase-ledger company of a requisition header
constexpr int ORDER_COMPANY = 317;   // the same of an order header
constexpr int REQ_STAMP_DATE = 550;
constexpr int REQ_STAMP_USER = 407;

// The key's value without trailing blanks; empty when missing.
std::string key_text(const char* name) {
    char buffer[40] = {};
    if (!syskey_copy(name, buffer)) return std::string();
    std::string v(buffer);
    while (!v.empty() && v.back() == ' ') v.pop_back();
    return v;
}

// The match is exact: "Y", "yes" and a missing key count as no.
bool key_yes(const char* name) { return key_text(name) == "YES"; }

// Opens the table at directory/name by path into *handle; the status.
int open_by_path(const std::string& directory, const char* name, int* handle) {
    const std::string path = directory.empty() ? std::string(name) : directory + "/" + name;
    *handle = -1;
    return AOpen(path.c_str(), nullptr, 1, handle, 1, 0);
}

// Opens table of the purchase-ledger company for writing into *handle
// (the postings write there; the company's tables are opened read-only
// elsewhere); -1 when the company or its table cannot be opened.
void open_in_company(char* company, const char* name, int* handle) {
    char path[512];
    *handle = -1;
    if (!co_path_full(company, nullptr, 0, path, sizeof path, nullptr, name)) return;
    if (AOpen(path, nullptr, 1, handle, 1, 0) < 0) *handle = -1;
}

// Day number of the start of a "YYPP" period in the financial calendar; 0
// when the calendar has none.
long period_start(const char* year_period) {
    char date[16] = {};
    if (finper_date(year_period, date) == 0) return 0;
    return datchk(date);
}

}  // namespace

int ponlcom_mode() {
    // Saved and put back before returning, so that the key lookups cannot disturb the caller's
    // errcode.
    const int saved = errcode;
    const std::string point = key_text("POCOMMST");
    const bool nl = key_yes("NL_INSTAL");
    errcode = saved;
    if (point.empty() || !nl) return PONLCOM_NONE;
    if (point == "NLCODE") return PONLCOM_NLCODE;
    if (point == "FINAL") return PONLCOM_FINAL;
    if (point == "PORDER") return PONLCOM_PORDER;
    return PONLCOM_NONE;
}

int ponlcom_commit_point() {
    const int saved = errcode;
    const std::string point = key_text("POCOMMST");
    errcode = saved;
    if (point == "NLCODE") return PONLCOM_NLCODE;
    if (point == "FINAL") return PONLCOM_FINAL;
    return PONLCOM_NONE;
}

namespace {

// The commitment point read once for the company open (-1: not yet read);
// a company opened anew crosses at its own.
int kept_point = -1;
// The comma expression registers the reset during static initialisation; the constant just gives
// that call a place to run.
[[maybe_unused]] const bool kept_point_forgotten_on_open =
    (db_on_company_open("commitment point", [] { kept_point = -1; }), true);

}  // namespace

int ponlcom_status_crosses(char old_status, char new_status) {
    if (kept_point < 0) kept_point = ponlcom_commit_point();
    const int point = kept_point;
    // Statuses are compared as characters. Under NLCODE, '3' to '4' meets the first half and '4'
    // to '3' the second, while '4' to '5' stays on one side and gives 0.
    if (point == PONLCOM_NLCODE)
        return ((new_status > '3' && old_status < '4') || (new_status < '4' && old_status > '3')) ? 1 : 0;
    if (point == PONLCOM_FINAL)
        return ((new_status > '4' && old_status < '5') || (new_status < '5' && old_status > '4')) ? 1 : 0;
    return 0;
}

void ponlcom_open_tables(const char* prefixed_header, int* current, int* vote, int* gross) {
    if (vote) {
        *vote = -1;
        if (key_yes("VL_INSTAL")) {
            const std::string directory = key_text("VLFILESDD");
            if (open_by_path(directory, "nlcohis.m", vote) < 0) *vote = -1;
        }
    }
    const bool selectable = using_da0585() != 0;
    // Current terms are the default: without DA0585 they are wanted whatever NLCOMMCURR says, and
    // gross terms are not opened at all.
    const bool want_current = current && (!selectable || key_yes("NLCOMMCURR"));
    const bool want_gross = gross && selectable && key_yes("NLCOMMGRS");
    if (key_yes("POPLMULTI")) {
        char company[9] = {};
        if (prefixed_header) {
            // The extra 1 skips the prefix letter: an order's company is read at 1 + 317 = 318,
            // that of a requisition at 63.
            const int at = 1 + (prefixed_header[0] == 'O' ? ORDER_COMPANY : REQ_COMPANY);
            std::snprintf(company, sizeof company, "%.8s", prefixed_header + at);
        }
        if (want_current) open_in_company(company, "nlcohis.m", current);
        if (want_gross) open_in_company(company, "nlcohisg.m", gross);
    } else if (selectable) {
        if (want_current) *current = FileOpen(NLCOHIS_FILE, COMMIT_SLOT);
        if (want_gross) *gross = FileOpen(NLCOHISG_FILE, COMMIT_SLOT);
    } else if (want_current) {
        open_by_path(po_settings_load()->nl_files_dir, "nlcohis.m", current);
    }
    if (key_yes("PR_INSTAL")) {
        if (selectable && key_yes("NLCOMMGRS")) FileOpen(PRCOG_FILE, COMMIT_SLOT);
        if (!selectable || key_yes("NLCOMMCURR")) FileOpen(PRCO_FILE, COMMIT_SLOT);
    }
}

void ponlcom_period(const po_settings* settings, char* period) {
    // Two digits each keep the text at four characters plus terminator: year 2024 and period 3
    // give "2403".
    const unsigned year = static_cast<unsigned>(settings->po_year) % 100u;
    const unsigned number = static_cast<unsigned>(settings->po_period) % 100u;
    std::snprintf(period, 5, "%02u%02u", year, number);
    if (!key_yes("PR_INSTAL")) return;
    const std::string project = key_text("PRPERIOD");
    if (project.size() < 4) return;
    const long project_start = period_start(project.substr(0, 4).c_str());
    // Starts are compared as day numbers, since as text "9912" would sort after "0001". When the
    // calendar has neither period both are 0 and the settings' period stays.
    if (project_start > period_start(period)) std::snprintf(period, 5, "%.4s", project.c_str());
}

void ponlcom_stamp_header(char* requisition, const char* user) {
    const int stamp = static_cast<int>(today());
    // Copied bytewise, because 550 is not a multiple of four and the row need not be aligned for
    // an int.
    std::memcpy(requisition + REQ_STAMP_DATE, &stamp, sizeof stamp);
    // A null user stamps eight blanks. The size of 9 lets eight characters through and puts the
    // terminator at offset 415.
    std::snprintf(requisition + REQ_STAMP_USER, 9, "%-8.8s", user ? user : "");
}
