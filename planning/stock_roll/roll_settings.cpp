// The roll settings: read once per run (and per company opened) from the
// system keys.
#include <cstdio>
#include <cstring>
#include <string>

#include "planning/stock_roll/stock_roll.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company_forgets.h"
#include "records/catalogue/system_keys.h"

namespace {

// The settings are the open company's: a company opened anew reads its own
// keys, and names a work table of its own, as a program starts.
mr_roll_settings settings;
mr_roll_later_loaders later_loaders;

[[maybe_unused]] const bool settings_forgotten_on_open =
    (db_on_company_open("stock roll settings", [] { settings = mr_roll_settings{}; }), true);

std::string key_text(const char* name) {
    const char* v = syskey_exists(name) ? syskey_value(name) : "";
    return v ? std::string(v) : std::string();
}

bool yes(const char* name) { return key_text(name) == "YES"; }

// A fence key of two day counts; a missing key leaves both 0, an invalid
// one ends the run after the validator's message.
void fences(const char* name, int (&into)[2]) {
    into[0] = into[1] = 0;
    if (!syskey_exists(name)) return;
    const std::string value = key_text(name);
    int first = 0, second = 0;
    if (!syskey_check_mrfences(name, value.c_str(), &first, &second)) finish(0);
    into[0] = first;
    into[1] = second;
}

}  // namespace

mr_roll_settings& mr_roll_init(int caller) {
    if (settings.read) return settings;
    mr_roll_settings s;
    s.caller = caller;
    s.bm_installed = yes("BM_INSTAL");
    s.po_installed = yes("PO_INSTAL");
    s.op_installed = yes("OP_INSTAL");
    s.mr_installed = yes("MR_INSTAL");
    s.st_installed = yes("ST_INSTAL");
    gettime();
    s.today = datchk(sysdate);
    if (s.mr_installed) {
        s.multi_warehouse = yes("MRMULTIWH");
        s.so_dates = yes("MRSOPDATES");
        s.trial_works_orders = yes("MRTRIALWO");
    }
    if (s.op_installed) {
        s.held_orders = yes("MRHELDO");
        s.credit_stopped = yes("MRCRSTOPO");
        s.so_ship_dates = yes("OPSHIPDATE");
    }
    if (s.po_installed) s.po_ship_dates = yes("POSHIPDATE");
    const std::string decimals = key_text("STQTYDEC");
    s.quantity_decimals = !decimals.empty() && decimals[0] >= '0' && decimals[0] <= '9' ? decimals[0] - '0' : 2;
    std::snprintf(s.quantity_format, sizeof s.quantity_format, "%%.%df", s.quantity_decimals);
    s.include_rejected = yes("MRINCREJ");
    const std::string reject = key_text("MRREJECT");
    s.reject = !reject.empty() && (reject[0] == 'y' || reject[0] == 'Y');
    s.mrp_yield = yes("MRP&RYIELD");
    s.inspection = yes("MRINSPECT");
    s.hide_reschedule = yes("MRHIDERESH");
    s.mps_as_demand = key_text("MRMPSSHOW") == "DEMAND";
    s.default_warehouse = key_text("STDEFLTWH");
    const std::string roll_format = key_text("MRROLLFMT");
    if (s.mr_installed && !roll_format.empty()) s.roll_order_format = roll_format;
    std::string dir(key_text("WORKDD"));
    if (!dir.empty() && dir.back() != '/') dir += '/';
    char name[32];
    // Five digits at least: a number above 99999 keeps all its digits, so
    // that no two runs share a table.
    std::snprintf(name, sizeof name, "mr%05ld.t", uniqueno());
    s.work_table = dir + name;
    if (s.mr_installed) {
        const std::string tagging = key_text("MRTAGGING");
        s.tagging = tagging == "YES" ? 'Y' : tagging == "NO" ? 'N' : 'O';
        s.grp_use_up = yes("MRGRPUSEUP");
        s.mps_use_up = yes("MRMPSUSEUP");
        fences("MRGRPFENCE", s.grp_fence);
        fences("MRMPSFENCE", s.mps_fence);
    }
    const std::string choice = key_text("MRSUPPSEL");
    s.supplier_choice = choice.empty() ? ' ' : choice[0];
    s.supplier_lead = key_text("POLEADTIME") == "SUPPLIER";
    if (yes("POREQS")) s.requisition_statuses = std::string(rtrim(key_text("MRREQSTAT").substr(0, 5)));
    s.read = true;
    settings = s;
    return settings;
}

void mr_roll_settings_forget() { settings.read = false; }

void mr_roll_set_later_loaders(const mr_roll_later_loaders& loaders) { hook_note("mr_roll_set_later_loaders", loaders.forecast != nullptr || loaders.mrp != nullptr); later_loaders = loaders; }
const mr_roll_later_loaders& mr_roll_later() { return later_loaders; }
