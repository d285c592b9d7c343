#include "common/purchasing/purchase_settings/purchase_settings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company_forgets.h"
#include "platform/screen/popups.h"
#include "records/catalogue/system_keys.h"
#include "records/services/close_all.h"
#include "records/services/using.h"

namespace {

po_settings record{};
bool loaded = false;
int requisitions = 0;  // 0 not asked, else 'Y' or 'N'

// The key's value as stored (trailing blanks kept), empty when missing.
std::string value_of(const char* name) {
    char buffer[40] = {};
    if (!syskey_copy(name, buffer)) return std::string();
    return std::string(buffer);
}

// The value without trailing blanks.
std::string trimmed_value(const char* name) {
    std::string v = value_of(name);
    while (!v.empty() && v.back() == ' ') v.pop_back();
    return v;
}

bool is_yes(const char* name) { return trimmed_value(name) == "YES"; }

char yes_no(const char* name) { return is_yes(name) ? 'Y' : 'N'; }

// Copies at most width characters of the key's value into a field of size
// bytes.
void copy_key(const char* name, char* field, size_t size, size_t width) {
    const std::string v = trimmed_value(name);
    const size_t n = std::min({v.size(), width, size - 1});
    std::memcpy(field, v.data(), n);
    field[n] = '\0';
}

int leading_int(const char* name) { return std::atoi(trimmed_value(name).c_str()); }

// -1 "BUY", 1 "MULTIPLE"/"YES", else 0; 0 too without stock control.
int multi_unit_setting(char st_installed) {
    if (!syskey_exists("POMULTUNIT") || st_installed != 'Y') return 0;
    const std::string v = trimmed_value("POMULTUNIT");
    if (v == "BUY") return -1;
    if (v == "MULTIPLE" || v == "YES") return 1;
    return 0;
}

void fill() {
    po_settings& r = record;
    copy_key("POFILESDD", r.po_files_dir, sizeof r.po_files_dir, 30);
    copy_key("PLFILESDD", r.pl_files_dir, sizeof r.pl_files_dir, 30);
    copy_key("STFILESDD", r.st_files_dir, sizeof r.st_files_dir, 30);
    copy_key("NLFILESDD", r.nl_files_dir, sizeof r.nl_files_dir, 30);
    copy_key("WORKDD", r.work_dir, sizeof r.work_dir, 30);
    if (using_da0269()) {
        copy_key("CEFILESDD", r.ce_files_dir, sizeof r.ce_files_dir, 30);
        copy_key("NLBASECURR", r.nl_base_currency, sizeof r.nl_base_currency, 30);
        r.po_period = syskey_int("POPERIOD", "11");
        r.po_year = syskey_int("POYEAR", "11");
    }
    copy_key("STCALCFQTY", r.free_qty_formula, sizeof r.free_qty_formula, 30);
    r.qty_decimals = leading_int("STQTYDEC");
    r.weight_decimals = leading_int("STWEIGHTDP");
    r.value_decimals = leading_int("STVALDEC");
    r.local_decimals = leading_int("LOCALDEC");
    r.po_cost_type = trimmed_value("POCOSTTYPE").c_str()[0];
    r.st_cost_type = trimmed_value("STCOSTTYPE").c_str()[0];
    r.nl_category = yes_no("PONLCAT");

    std::snprintf(r.default_service, sizeof r.default_service, "%-20.20s", value_of("PODEFSERV").c_str());
    const std::string last_req = trimmed_value("POLASTREQ");
    if (last_req.empty()) r.req_numbering = 'N';
    else r.req_numbering = is_yes("POREQSEQ") ? 'C' : 'Y';
    r.pricing = trimmed_value("POPRICING") == "P" ? 'P' : 'S';
    r.copy_si = is_yes("POCOPYSI") ? 1 : 0;
    r.show_desc = yes_no("POSHOWDESC");
    r.delete_complete = yes_no("PODELCOMP");

    r.st_installed = yes_no("ST_INSTAL");
    r.multi_unit = multi_unit_setting(r.st_installed) == 1 ? 'Y' : 'N';
    if (r.multi_unit == 'N' && syskey_yes("STPRODCONV", "00")) {
        // A setting the site must change, not a fault of the run: the clerk
        // is told why and the program ends as a normal end does.
        fpopmsg("STPRODCONV_incomp");
        close_all_tables();
        finish(0);
    }

    r.nl_installed = yes_no("NL_INSTAL");
    r.period_code = yes_no("POPERCODE");
    copy_key("POSTLEDGER", r.post_ledger, sizeof r.post_ledger, 8);
    copy_key("POURGENT", r.urgent, sizeof r.urgent, 10);
    if (syskey_exists("POFMTCHAR")) copy_key("POFMTCHAR", r.format_chars, sizeof r.format_chars, 2);
    else std::snprintf(r.format_chars, sizeof r.format_chars, "@#");
    r.print_po = yes_no("POPRINTPO");
    r.negative_reqs = is_yes("PONEGREQ") ? 1 : 0;
}

}  // namespace

const po_settings* po_settings_load() {
    if (loaded) return &record;
    record = po_settings{};
    fill();
    loaded = true;
    return &record;
}

void po_settings_forget() { loaded = false; }

namespace {

// The record and the requisitions switch are the company's: one opened
// anew reads its own keys.
void forget_company_settings() {
    po_settings_forget();
    requisitions = 0;
}

[[maybe_unused]] const bool forgotten_on_open =
    (db_on_company_open("purchase settings", forget_company_settings), true);

}  // namespace

int po_requisitions_on() {
    if (requisitions == 0) requisitions = is_yes("POREQS") ? 'Y' : 'N';
    return requisitions == 'Y' ? 1 : 0;
}

// The installed projects are kept for the process where they are read, so
// the switch asks them each time rather than keeping an answer of its own
// that would outlive them.
int using_da0269() { return using_project("DA0269", 0); }
