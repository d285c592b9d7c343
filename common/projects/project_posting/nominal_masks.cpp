/*
 * Builds, checks and applies masks for nominal codes, splits such codes, and asks registered
 * checks whether a resource code is still in use. Segment lengths come as an array that ends at
 * the first length of zero or less, or after NL_SEGMENTS entries. The kept decimals, the
 * registered checks and the running counter are static and shared by all callers without a lock.
 */
#include "common/projects/project_posting/nominal_masks.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currencies.h"
#include "common/ledgers/ledger_services/vote_settings.h"
#include "common/ledgers/nominal_codes/code_structure.h"
#include "platform/base/dates.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/screen/appctx.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/record_services.h"

namespace {

constexpr size_t kMaskMax = 16;

int kept_decimals = 2;
// These are null until rl_set_code_checks is called, and rl_code_in_use treats a null check as "in
// use".
rl_code_checks resource_checks{};

// The mask of each position of the segments in the character c.
void mask_of(const int* lengths, char c, char* out, size_t out_size) {
    // Lengths 3, 4, 0 with 'X' give "XXX-XXXX". Null lengths give an empty mask, and a mask too
    // long for the buffer is cut.
    std::string mask;
    for (int i = 0; i < NL_SEGMENTS && lengths && lengths[i] > 0; ++i) {
        if (!mask.empty()) mask += '-';
        mask.append(static_cast<size_t>(lengths[i]), c);
    }
    std::snprintf(out, out_size, "%s", mask.c_str());
}

}  // namespace

long date_diff_days(const char* a, const char* b) { return datchk(a ? a : "") - datchk(b ? b : ""); }

// Mode 1 looks up the decimals of the currency in NLBASECURR and keeps them. Other modes return
// the kept value, which is 2 until then.
int nl_base_decimals(int mode) {
    if (mode != 1) return kept_decimals;
    const int handle = cencur_file(1, 0);
    kept_decimals = currency_decimals(handle, syskey_get("NLBASECURR", "00"));
    cencur_file(2, 0);
    return kept_decimals;
}

// Each X in the mask takes the next character of the value. With a blank code of length 5, value
// "1234" and mask "XX-XX" give "12-34". Another mask character that equals the next value
// character uses it up without writing: "47" under "4X" changes only the second place.
void nl_code_from_mask(char* code, size_t size, const char* value, const char* mask) {
    if (!code || size == 0) return;
    if (rtrim(std::string_view(code, strnlen(code, size))).empty()) {
        const size_t length = std::min(static_cast<size_t>(codestr_length(syskey_get("NLCODESTR", "00"))), size - 1);
        std::memset(code, '-', length);
        code[length] = '\0';
    }
    const size_t length = strnlen(code, size);
    const std::string values(strip_hyphens(value ? value : ""));
    size_t next = 0;
    for (size_t at = 0; mask && mask[at] && next < values.size(); ++at) {
        if (mask[at] == 'X') {
            if (at < length) code[at] = values[next];
            ++next;
        } else if (mask[at] == values[next]) {
            ++next;
        }
    }
}

// The cost centre comes first, then one separator, then the account: with lengths 3 and 4,
// "100-4000" gives "100" and "4000". Both results are padded with blanks, and each buffer needs 17
// bytes.
void nl_code_split(const char* code, char* account, char* cost_centre) {
    const int cost_length = codestr_length(syskey_get("NLCCSTR", "00"));
    const int account_length = codestr_length(syskey_get("NLACSTR", "00"));
    const std::string text(code ? code : "");
    const std::string cost = text.substr(0, std::min(text.size(), static_cast<size_t>(cost_length)));
    const size_t from = static_cast<size_t>(cost_length) + 1;
    const std::string acc = from < text.size() ? text.substr(from, static_cast<size_t>(account_length)) : "";
    std::snprintf(cost_centre, 17, "%-*.*s", cost_length, cost_length, cost.c_str());
    std::snprintf(account, 17, "%-*.*s", account_length, account_length, acc.c_str());
}

// Hyphens may be typed anywhere, since only the other characters are counted: with lengths 3 and
// 4, "XXX****" passes and becomes "XXX-****". The mask is rewritten only on success. Unless any is
// set, it needs at least one X and nothing but X, * and hyphens.
int nl_mask_valid(char* mask, size_t size, const int* lengths, int any) {
    const std::string text(rtrim(std::string_view(mask, strnlen(mask, size))));
    if (text.size() > kMaskMax) return -1;
    if (!any && (text.find('X') == std::string::npos || text.find_first_not_of("X*-") != std::string::npos))
        return -1;
    std::string compact;
    for (char c : text)
        if (c != '-') compact += c;
    int total = 0;
    for (int i = 0; i < NL_SEGMENTS && lengths[i] > 0; ++i) total += lengths[i];
    if (static_cast<int>(compact.size()) != total) return -1;
    char hyphenated[64];
    code_insert_hyphens(lengths, hyphenated, sizeof hyphenated, compact.c_str());
    if (std::strlen(hyphenated) >= size) return -1;
    std::memcpy(mask, hyphenated, std::strlen(hyphenated) + 1);
    return 0;
}

void nl_mask_x(const int* lengths, char* out, size_t out_size) { mask_of(lengths, 'X', out, out_size); }

void nl_mask_star(const int* lengths, char* out, size_t out_size) { mask_of(lengths, '*', out, out_size); }

void rl_set_code_checks(const rl_code_checks& checks) {
    hook_note("rl_set_code_checks", true);
    resource_checks = checks;
}

bool rl_code_in_use(const char* code, int kind) {
    const app_context_scope app("rl", "check_deletion", 0);
    struct table_check {
        const char* name;
        rl_code_used_fn check;
        bool applies;
    };
    const table_check tables[] = {
        {"timesheet_filename", resource_checks.timesheets, true},
        {"rlid_filename", resource_checks.rlid, true},
        {"rlrs_filename", resource_checks.rlrs, true},
        {"rlrt_filename", resource_checks.rlrt, kind != 5},
        {"rlrr_filename", resource_checks.rlrr, kind == 6 || kind == 8},
    };
    bool used = false;
    for (const table_check& t : tables) {
        if (!t.applies) continue;
        fkeys(fmsg("progress", fmsg(t.name)));
        // A table that cannot be checked counts as using the code, so the deletion is refused.
        if (!t.check) {
            if (user_present())
                fpopmsg("rl_check_unavailable", fmsg(t.name), code ? code : "");
            else
                runlog_write(fmsg("rl_check_unavailable", fmsg(t.name), code ? code : ""));
            used = true;
            break;
        }
        if (t.check(code, kind)) {
            used = true;
            break;
        }
    }
    fkeys("");
    return used;
}

int rl_delete_allowed(const char* code, int kind) {
    if (!syskey_yes("RLCHECKDEL", "00")) return 1;
    return rl_code_in_use(code, kind) ? 0 : 1;
}

// The text is in a static buffer that the next call overwrites. After INT_MAX the count starts at
// 1 again.
const char* seq_text_next(int restart) {
    static long counter = 0;
    static char text[24];
    counter = restart || counter >= INT_MAX ? 1 : counter + 1;
    std::snprintf(text, sizeof text, "%ld", counter);
    return text;
}
