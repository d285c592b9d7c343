// scord: the selection screen of the subcontract purchase orders. The
// clerk gives works order, subcontractor, date and (with projects) project
// ranges; F9 orders the operations in them and prints what was ordered and
// what was refused.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/projects/project_codes/project_code_levels.h"
#include "common/screens/startup/programs.h"
#include "common/works_orders/subcontract_orders/subcontract_orders.h"
#include "common/works_orders/wo_browse/wo_browse.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "platform/screen/screen.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/close_all.h"
#include "tables/works_orders.h"

namespace {

constexpr int FILE_BMWOH = 837;
constexpr int FILE_SCSUPP = 856;

// The fields of the form, by their numbers in the read.
enum field_number { WO_START = 1, WO_END, SU_START, SU_END, DT_START, DT_END, PR_START, PR_END };

struct scord_fields {
    char wo_start[11] = {}, wo_end[11] = {};
    char su_start[9] = {}, su_end[9] = {};
    char dt_start[9] = {}, dt_end[9] = {};
    char pr_start[21] = {}, pr_end[21] = {};
};

int decimals_of(const char* key, int fallback) {
    const char* v = syskey_get(key, "00");
    return v && *v >= '0' && *v <= '9' ? *v - '0' : fallback;
}

// The browse key on field: a works order, a subcontractor, a project, or
// the bell.
void browse_field(int field, scord_fields& f, bool projects) {
    if (field == WO_START || field == WO_END) {
        char* target = field == WO_START ? f.wo_start : f.wo_end;
        bmwoh_row h{};
        char number[16] = {};
        std::snprintf(number, sizeof number, "%s", target);
        const int ended = wo_browse(field, FileOpen(FILE_BMWOH, 0), number, &h, nullptr,
                                    decimals_of("STVALDEC", 2), decimals_of("STWEIGHTDP", 3));
        std::snprintf(target, 11, "%s", ended == 9 ? std::string(rtrim(std::string_view(number))).c_str() : "");
    } else if (field == SU_START || field == SU_END) {
        char* target = field == SU_START ? f.su_start : f.su_end;
        char code[9] = {};
        sc_supplier_browse(code, FileOpen(FILE_SCSUPP, 0));
        std::snprintf(target, 9, "%s", std::string(rtrim(std::string_view(code))).c_str());
    } else if (projects && (field == PR_START || field == PR_END)) {
        char* target = field == PR_START ? f.pr_start : f.pr_end;
        char code[21] = {};
        std::snprintf(code, sizeof code, "%s", target);
        if (project_code_browse(code, nullptr)) std::snprintf(target, 21, "%s", rtrim(std::string_view(code)).data());
    } else {
        bell();
    }
}

// A range whose start lies after its end would select nothing: it is
// refused with a message naming the range, and the answer is the number
// of its end field, where the clerk puts it right (0 when all are sound).
// Blank ends are open; texts compare as the run compares them.
int range_fault(const scord_fields& f, bool projects) {
    const auto reversed = [](const char* from, const char* to) {
        const std::string_view a = rtrim(std::string_view(from)), b = rtrim(std::string_view(to));
        return !a.empty() && !b.empty() && b < a;
    };
    if (reversed(f.wo_start, f.wo_end)) {
        fpopmsg("invalid_end_wo", rtrim(std::string_view(f.wo_start)), rtrim(std::string_view(f.wo_end)));
        return WO_END;
    }
    if (reversed(f.su_start, f.su_end)) {
        fpopmsg("invalid_end_su", rtrim(std::string_view(f.su_start)), rtrim(std::string_view(f.su_end)));
        return SU_END;
    }
    const long from = *f.dt_start ? datchk(f.dt_start) : 0;
    const long to = *f.dt_end ? datchk(f.dt_end) : 0;
    if (from > 0 && to > 0 && to < from) {
        fpopmsg("invalid_end_date");
        return DT_END;
    }
    if (projects && reversed(f.pr_start, f.pr_end)) {
        fpopmsg("invalid_end_pr", rtrim(std::string_view(f.pr_start)), rtrim(std::string_view(f.pr_end)));
        return PR_END;
    }
    return 0;
}

}  // namespace

int scord(program_params) {
    setapp("sc", "scord", 10);
    if (getco("sc", 0, 0) < 0) {
        pop_a(dbi_errmsg());
        finish(1);
    }
    const char* pr = syskey_get("PR_INSTAL", "01");
    const bool projects = pr && trim(pr) == "YES";
    blkscn();
    openform("details");
    header(fmsg("title"), "");
    putfield("details", "fkey_line", fmsg("list_192"));
    if (projects) putfield("details", "proj_code_msg", fmsg("proj_code_msg"));
    scord_fields f;
    int start = WO_START;
    for (;;) {
        useform("details");
        keys_allow_only({1, 2, 9});
        keys_apply();
        usefield(WO_START, "wo_start", 0, f.wo_start, "S10");
        usefield(WO_END, "wo_end", 0, f.wo_end, "S10");
        usefield(SU_START, "su_start", 0, f.su_start, "S8");
        usefield(SU_END, "su_end", 0, f.su_end, "S8");
        usefield(DT_START, "dt_start", 0, f.dt_start, "D8");
        usefield(DT_END, "dt_end", 0, f.dt_end, "D8");
        if (projects) {
            usefield(PR_START, "pr_start", 0, f.pr_start, "S20");
            usefield(PR_END, "pr_end", 0, f.pr_end, "S20");
        }
        const int key = newget(start, 0);
        start = fieldnum > 0 ? fieldnum : WO_START;
        if (key == 1) break;
        if (key == 2) {
            browse_field(fieldnum, f, projects);
            continue;
        }
        const int wrong_end = range_fault(f, projects);
        if (wrong_end != 0) {
            start = wrong_end;
            continue;
        }
        if (key == 9) {
            putfield("details", "fkey_line", "");
            sc_orders_create(f.wo_start, f.wo_end, f.su_start, f.su_end, f.dt_start, f.dt_end,
                             projects ? f.pr_start : "", projects ? f.pr_end : "", "SC");
            break;
        }
    }
    close_all_tables();
    finish(0);
}
