/*
 * Finds the nominal code to which a resource's cost on a project and expense type is booked. The
 * resource carries up to five integration codes, tried in order; each names a group whose
 * selectors and patterns turn details of the resource and expense into a candidate code, which is
 * then tested against the nominal file. The first candidate that passes ends the search and its
 * position, 1 to 5, is the result; 0 and the negative results tell why there is none. What happens
 * to a candidate not on file is settled by the system key RLPOSTMISS. Messages are routed by flags
 * kept for the whole file, so they must be set before any step can report.
 */
#include "common/projects/wip_bookings/resource_nominal_map.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "common/ledgers/nominal_codes/code_structure.h"
#include "common/ledgers/nominal_validation/code_checks.h"
#include "common/projects/project_ledger/project_ledger_rows.h"
#include "common/projects/project_posting/nominal_masks.h"
#include "common/projects/project_posting/project_posting.h"
#include "platform/base/strings.h"
#include "platform/screen/appctx.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "records/lists/message_routing.h"
#include "table_modules/nominal.h"
#include "table_modules/project.h"
#include "table_modules/resource.h"
#include "tables/nominal.h"
#include "tables/project_bom.h"
#include "tables/projects.h"
#include "tables/resource_ledger.h"

namespace {

constexpr int SLOT = 2;
constexpr int CODES = 5;
// Lies outside the results a caller can get (1 to 5, 0 and the negative ones), and is turned into
// one of them before map_resource returns.
constexpr int UNDECIDED = 99;
// Code kind of a resource among the codes a project allows.
constexpr int KIND_RESOURCE = 6;

int message_flags = 0;

template <class... A>
void say(std::string_view key, const A&... args) {
    msg_popup_log(message_flags & 1, message_flags & 2, key, args...);
}

bool blank(std::string_view s) { return rtrim(s).empty(); }

// Cuts to the width, then trims and refills with blanks, so the result has exactly that many
// characters whatever came in.
std::string padded(std::string_view text, size_t width) {
    std::string s(rtrim(text.substr(0, std::min(text.size(), width))));
    s.resize(width, ' ');
    return s;
}

// The nine values the selectors of an integration group choose from.
struct map_values {
    std::string value[9];
};

// Value i belongs to selector i + 1. All but value[6], which comes from the expense type, are
// taken by byte offset from the resource row, so a change in the layout of rlrs_row has to be
// carried over here.
map_values values_of(const rlrs_row& r, const prer_row& e) {
    const char* raw = reinterpret_cast<const char*>(&r);
    auto at = [&](int offset, size_t width) { return padded(field_text(raw + offset, width), width); };
    map_values v;
    v.value[0] = at(0, 10);
    v.value[1] = at(32, 10);
    v.value[2] = at(145, 10);
    v.value[3] = at(209, 10);
    v.value[4] = at(84, 10);
    v.value[5] = at(112, 10);
    v.value[6] = padded(field_text(e.chargeable, 1), 1);
    v.value[7] = at(134, 10);
    v.value[8] = at(95, 16);
    return v;
}

// A code from the group's patterns and the details of the selected
// values; empty when none was built.
std::string code_build(const rlig_row& g, const std::string& integration, const map_values& v) {
    // A selector holds the digit of the pattern its value feeds. With selectors 1 and 3 both '1',
    // pattern 1 looks up its detail by values 0 and 2; a third selector with '1' would be passed
    // over, as a key has room for two.
    const char* selectors[9] = {g.selector1, g.selector2, g.selector3, g.selector4, g.selector5,
                                g.selector6, g.selector7, g.selector8, g.selector9};
    const char* patterns[9] = {g.pattern1, g.pattern2, g.pattern3, g.pattern4, g.pattern5,
                               g.pattern6, g.pattern7, g.pattern8, g.pattern9};
    bool any = false;
    for (const char* s : selectors) any = any || !blank(field_text(s, 1));
    // With no selector set there is nothing to look up, and the first pattern is itself the code.
    if (!any) return std::string(rtrim(field_text(g.pattern1, 16)));
    char code[18] = {};
    for (int p = 0; p < 9; ++p) {
        const std::string pattern(rtrim(field_text(patterns[p], 16)));
        // An empty pattern ends the building, as does a missing detail below; what earlier
        // patterns put into the code is kept.
        if (pattern.empty()) break;
        const char digit = static_cast<char>('1' + p);
        std::string chosen[2];
        int n = 0;
        for (int i = 0; i < 9 && n < 2; ++i)
            if (field_text(selectors[i], 1) == std::string_view(&digit, 1)) chosen[n++] = v.value[i];
        // Four characters of integration code, the pattern's digit and two values of 20 make a key
        // of 45. A value not selected stays as 20 blanks, which keeps the columns in place.
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%-4.4s%c%-20.20s%-20.20s", integration.c_str(), digit, chosen[0].c_str(),
                      chosen[1].c_str());
        rlid_row d{};
        if (!rlid_read(&d, 0, SLOT, 'D', 1, key)) break;
        nl_code_from_mask(code, sizeof code, std::string(rtrim(field_text(d.code))).c_str(), pattern.c_str());
    }
    const std::string built(rtrim(field_text(code)));
    // A code of nothing but hyphens has separators and no content, and counts as not built.
    return built.find_first_not_of('-') == std::string::npos ? std::string() : built;
}

// 0 when the code is valid; UNDECIDED when it is not on file; -6 or -7.
int code_test(std::string& code) {
    // The caller's code is replaced by the text as the structure check leaves it, so the lookup,
    // the messages and the code handed back agree.
    int lengths[6] = {};
    codestr_parse(syskey_get("NLCODESTR", "01"), lengths);
    char c[18] = {};
    field_set(c, code);
    if (code_check_struct(c, sizeof c, lengths) != 0) {
        say("nl_code_partial", code);
        return -6;
    }
    code = c;
    // The row as the reader gives it, with its extension.
    struct {
        nlmast_row row;
        char extension[64];
    } n{};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", c);
    if (!nlmast_read(&n, 0, SLOT, 'D', 1, key)) return UNDECIDED;
    if (n.row.status == 'Y') {
        say("nl_code_suspended", code);
        return -7;
    }
    return 0;
}

enum class policy_step { go_on, stop };

// SKIP and WARNSKIP go on to the next integration code and differ only in the message; ERROR, or
// no setting, ends the search. All of these set -9. With any other setting the search goes on
// silently and the result stays undecided.
policy_step missing_policy(const std::string& code, int& result) {
    const std::string policy(rtrim(syskey_get("RLPOSTMISS", "01")));
    if (policy == "SKIP") {
        result = -9;
        return policy_step::go_on;
    }
    if (policy == "WARNSKIP") {
        say("nl_missing_skip", code);
        result = -9;
        return policy_step::go_on;
    }
    if (policy.empty() || policy == "ERROR") {
        say("nl_code_missing", code);
        result = -9;
        return policy_step::stop;
    }
    return policy_step::go_on;
}

int map_resource(const rlrs_row& r, const map_values& v, char* nominal) {
    int result = UNDECIDED;
    int position = 0;
    int nonblank = 0;
    std::string code, missing_group;
    bool stopped = false;
    for (int i = 0; i < CODES && !stopped; ++i) {
        // The integration codes lie five bytes apart with four characters each. Blank ones are
        // passed over but still count in the position.
        const std::string integration(rtrim(field_text(r.integration + 5 * i, 4)));
        if (integration.empty()) continue;
        ++nonblank;
        // Forgets the -9 of an earlier candidate, so after a search without success the result is
        // that of the last integration code in use.
        result = UNDECIDED;
        position = i + 1;
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%-4.4s", integration.c_str());
        rlig_row g{};
        if (!rlig_read(&g, 0, SLOT, 'D', 1, key)) {
            result = -4;
            missing_group = integration;
            stopped = true;
            break;
        }
        std::string built = code_build(g, integration, v);
        if (built.empty()) continue;
        code = built;
        const int tested = code_test(code);
        if (tested == 0) {
            stopped = true;
        } else if (tested == UNDECIDED) {
            if (missing_policy(code, result) == policy_step::stop) stopped = true;
        } else {
            result = tested;
            stopped = true;
        }
    }
    nominal[0] = '\0';
    if (nonblank == 0) {
        say("intg_code_all_blank");
        return -5;
    }
    // The search ran out. A last candidate skipped as missing gives -9 together with its code;
    // otherwise the result is 0 with an empty nominal.
    if (!stopped) {
        say("nl_not_mapped");
        if (result == UNDECIDED) return 0;
        if (result == -9) std::snprintf(nominal, 18, "%.17s", code.c_str());
        return result;
    }
    if (result == -4) {
        say("intg_code_missing", missing_group);
        return -4;
    }
    // Failures that stopped on a candidate (-6, -7, -9) hand back the code as well, so a filled
    // nominal alone does not mean success.
    std::snprintf(nominal, 18, "%.17s", code.c_str());
    if (result != UNDECIDED) return result;
    const int warn = std::atoi(std::string(field_text(r.warn_level)).c_str());
    // With a warning level of 2, a code found at position 2 or later is reported and still used.
    // Levels 0 and 1 give no warning.
    if (warn > 1 && position >= warn) say("intg_warning_level", std::to_string(warn), std::to_string(position));
    return position;
}

}  // namespace

// The nominal buffer needs 18 bytes and is emptied first, so the early returns leave it empty. A
// null resource, project or expense is taken as blank and reported as not found. When several are
// missing, the resource is reported before the project and the project before the expense.
int rl_nl_code_map(const char* resource, const char* project, const char* expense, char* nominal, int flags) {
    message_flags = flags;
    const app_context_scope app("rl", "rl_nl_code_mapping", 0);
    nominal[0] = '\0';
    char key[RECORD_KEY_MAX + 1] = {};
    rlrs_row r{};
    std::snprintf(key, sizeof key, "%s", resource ? resource : "");
    const bool have_resource = !blank(key) && rlrs_read(&r, 0, SLOT, 'D', 1, key) != 0;
    pr_project_record p{};
    std::snprintf(key, sizeof key, "%s", project ? project : "");
    const bool have_project = !blank(key) && prpj_read(&p, 0, SLOT, 'D', 1, key) != 0;
    pr_expense_record e{};
    std::snprintf(key, sizeof key, "%s", expense ? expense : "");
    const bool have_expense = !blank(key) && prer_read(&e, 0, SLOT, 'D', 1, key) != 0;
    if (!have_resource) return -1;
    if (!have_project) return -2;
    if (!have_expense) return -10;
    // Only a project whose post status begins with 'P' limits the resources booked to it.
    if (p.row.post_status[0] == 'P' && pr_code_allowed(project, resource, KIND_RESOURCE) == 0) {
        say("proj_rscode_mismatch", project, resource);
        return -3;
    }
    return map_resource(r, values_of(r, e.row), nominal);
}
