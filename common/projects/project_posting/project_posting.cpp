/*
 * Decides whether a posting to a project and an expense code is acceptable and which nominal code
 * it goes to. The two codes become a record of nine element values; validation then reads both
 * rows again, checks them in a fixed order and stops at the first failure, which is routed as a
 * message and returned as a negative result. A posting that passes goes to the mapping, which
 * tries the project's integration codes in turn and has each resulting nominal code checked
 * against the nominal master. Two file-level hooks replace the parent lookup and the joining of
 * element fields.
 */
#include "common/projects/project_posting/project_posting.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "common/ledgers/nominal_validation/nominal_validation.h"
#include "common/projects/project_codes/project_code_levels.h"
#include "common/projects/project_posting/nominal_masks.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/screen/access.h"
#include "platform/screen/appctx.h"
#include "records/access/record_access.h"
#include "records/catalogue/calendar.h"
#include "records/catalogue/system_keys.h"
#include "records/lists/message_routing.h"
#include "table_modules/project.h"
#include "tables/project_bom.h"
#include "tables/project_posting.h"
#include "tables/projects.h"

namespace {

constexpr int kSlot = 1;
// The nominal master is read as raw bytes, not through a row struct, so the row length and the two
// offsets must follow any change of its layout.
constexpr int kMasterFile = 244;
constexpr int kMasterRow = 1192;
constexpr int kMasterIndicator = 120;
constexpr int kMasterSuspended = 184;
constexpr int kIntegrationCodes = 5;
constexpr int kIntegrationWidth = 5;  // four characters and the NUL
constexpr int kElements = 9;
constexpr int kMasks = 9;

// The memory records of the project readers: the stored row and the
// extension columns behind it.
struct project_record {
    // The row must stay the first member: pr_post_validate passes the address of the whole record
    // to pr_map_to_gl, which reads it as a prpj_row.
    prpj_row row;
    char extension[798 - sizeof(prpj_row)];
};
struct expense_record {
    prer_row row;
    char extension[111 - sizeof(prer_row)];
};
// The extension takes up any change in the row struct, so the totals stay 798 and 111; the
// assertion stops the build if padding should alter them.
static_assert(sizeof(project_record) == 798 && sizeof(expense_record) == 111);

project_code_parent_fn code_parent = project_code_parent;
char_fields_join_fn fields_join = nullptr;

std::string text(const char* s) { return std::string(rtrim(s ? s : "")); }
bool blank(const char* s) { return text(s).empty(); }

template <size_t N>
std::string field(const char (&f)[N]) {
    return std::string(rtrim(field_text(f)));
}

bool read_project(const char* project, project_record* record) {
    // Keys are padded with blanks and cut to the column width of 20, so a short code, a longer
    // text and a null pointer all give a key of the same length.
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%-20.20s", project ? project : "");
    *record = project_record{};
    return prpj_read(record, 0, kSlot, 'D', 1, key) != 0;
}

bool read_expense(const char* expense, expense_record* record) {
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%-20.20s", expense ? expense : "");
    *record = expense_record{};
    return prer_read(record, 0, kSlot, 'D', 1, key) != 0;
}

// The day on which a YYPP period starts in the FINPERCAL calendar; 0 when
// it has none.
long period_start_day(std::string_view period) {
    // Takes the text apart as year and number: "2403" gives year "24" and number "03". A shorter
    // text leaves the number empty. Any answer of datchk that is not above 0 becomes 0, so callers
    // can compare the days directly.
    const std::string p(period);
    char start[16] = {};
    const std::string year = p.substr(0, std::min<size_t>(2, p.size()));
    const std::string number = p.size() > 2 ? p.substr(2, 2) : std::string();
    cal_period_start(number.c_str(), year.c_str(), start, syskey_get("FINPERCAL", "00"));
    const long day = datchk(start);
    return day > 0 ? day : 0;
}

// The nine element values of a posting record, by element number (1-9).
std::string element_value(const pr_posting_record& r, int element) {
    switch (element) {
        case 1: return field(r.project_code1);
        case 2: return field(r.project);
        case 3: return field(r.project_code2);
        case 4: return field(r.status);
        case 5: return field(r.project_code3);
        case 6: return field(r.expense_code1);
        case 7: return field(r.expense_parent);
        case 8: return field(r.expense);
        case 9: return field(r.expense_code2);
        default: return std::string();
    }
}

// The nominal code (17 bytes) that one integration code maps the posting
// to; false when a mask has no mapping row or the code stays blank.
bool map_integration_code(const prig_row& intg, const pr_posting_record& record, char* code) {
    const char* element_fields[kElements] = {intg.element1, intg.element2, intg.element3, intg.element4, intg.element5,
                                             intg.element6, intg.element7, intg.element8, intg.element9};
    // Each element field goes in as its character and its NUL, the form that the join hook takes;
    // element 2, for example, lies at packed[2].
    char packed[kElements * 2] = {};
    for (int i = 0; i < kElements; ++i) std::memcpy(packed + 2 * i, element_fields[i], 2);
    char joined[kElements + 1] = {};
    if (fields_join) {
        fields_join(packed, kElements, joined);
    } else {
        // An empty field has to become a blank, not a NUL: the position in joined is the element
        // number less one, and a NUL would break the test for an all-blank text below.
        for (int i = 0; i < kElements; ++i) joined[i] = packed[2 * i] ? packed[2 * i] : ' ';
    }
    const char* masks[kMasks] = {intg.mask1, intg.mask2, intg.mask3, intg.mask4, intg.mask5,
                                 intg.mask6, intg.mask7, intg.mask8, intg.mask9};
    code[0] = '\0';
    // With no element selected there is nothing to look up, and the first mask itself is the
    // nominal code.
    if (rtrim(std::string_view(joined, kElements)).empty()) {
        std::snprintf(code, 17, "%-16.16s", masks[0]);
        s_rspace(code);
        return !blank(code);
    }
    // Each mask adds its part to the same code. With element 2 marked '1' and element 8 marked
    // '2', joined is " 1     2 ". Digit 1 looks up the project; a mapped "CD" under mask "XX----"
    // turns the blank code into "CD----". Digit 2 looks up the expense code; "456" under "---XXX"
    // completes "CD-456". The first blank mask ends the walk, so masks after a gap are not used.
    for (int m = 0; m < kMasks && !blank(masks[m]); ++m) {
        const char digit = static_cast<char>('1' + m);
        std::string values[2];
        int found = 0;
        // The mapping key has room for two values, so only the first two elements marked with this
        // digit count, in order of element number. Missing values go into the key as blanks.
        for (int e = 0; e < kElements && found < 2; ++e)
            if (joined[e] == digit) values[found++] = element_value(record, e + 1);
        char key[RECORD_KEY_MAX] = {};
        std::snprintf(key, sizeof key, "%-4.4s%c%-20.20s%-20.20s", intg.integration_code, digit, values[0].c_str(),
                      values[1].c_str());
        prid_row mapping{};
        // Code may already hold the parts of earlier masks here, so the caller must not use it
        // after false.
        if (!prid_read(&mapping, 0, kSlot, 'D', 1, key)) return false;
        const std::string mask(rtrim(field_text(masks[m], 17)));
        nl_code_from_mask(code, 17, field(mapping.mapped_value).c_str(), mask.c_str());
    }
    return !blank(code);
}

// Routes a failure with its result as the code; the result.
template <class... A>
int fail(int result, std::string_view key, const A&... args) {
    // Message code and result are the same number, so callers can write the report and the return
    // as one statement.
    msg_route(result, key, args...);
    return result;
}

}  // namespace

void pr_set_code_parent(project_code_parent_fn parent) {
    hook_note("pr_set_code_parent", parent != nullptr);
    code_parent = parent;
}

void pr_set_fields_join(char_fields_join_fn join) {
    hook_note("pr_set_fields_join", join != nullptr);
    fields_join = join;
}

int pr_code_allowed(const char* project, const char* code, int kind) {
    char key[RECORD_KEY_MAX] = {};
    // The kind stands between the two padded codes as a plain number, so the same code can be
    // allowed for kind 2 and not for kind 4.
    std::snprintf(key, sizeof key, "%-20.20s%d%-20.20s", project ? project : "", kind, code ? code : "");
    return prvt_findkey(key, kSlot, 'D', 1) ? 1 : 0;
}

void pr_status_at_date(const char* project, const char* date, char* status) {
    status[0] = '\0';
    const long wanted = datchk(date ? date : "");
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%-20.20s", project ? project : "");
    const std::string own(rtrim(project ? project : ""));
    long best = 0;
    prsh_row row{};
    // The first read positions on the project's key and the 'N' reads step on from there. The key
    // covers only the project, so the loop itself must notice when the rows of another project
    // begin.
    for (bool more = prsh_read(&row, 0, kSlot, 'D', 1, key) != 0; more && field(row.project) == own;
         more = prsh_read(&row, 0, kSlot, 'N', 1, key) != 0) {
        // A row without a name in changed_by does not count as a status change, even when its date
        // is the nearest one.
        if (blank(row.changed_by)) continue;
        const long day = datchk(field_text(row.status_date));
        // Rows need not come in date order, so the best day so far is kept. An equal day passes
        // the test, which lets the later row in key order win. If the wanted date gives no day
        // above 0, each row is passed over and status stays empty.
        if (day <= 0 || day < best || day > wanted) continue;
        best = day;
        field_set(status, 11, field(row.status));
    }
}

void pr_post_record_build(const char* project, const char* expense, const char* date, pr_posting_record* record) {
    *record = pr_posting_record{};
    std::snprintf(record->project, sizeof record->project, "%-20.20s", project ? project : "");
    std::snprintf(record->expense, sizeof record->expense, "%-20.20s", expense ? expense : "");
    project_record p;
    if (read_project(project, &p)) {
        std::snprintf(record->project_code1, sizeof record->project_code1, "%-10.10s", p.row.prpjkey4_string);
        std::snprintf(record->project_code2, sizeof record->project_code2, "%-10.10s", p.row.project_unit);
        // Without a date there is no day to look up in the history, so a null date takes the
        // current status whatever PRCURRSTAT says.
        if (date && !syskey_yes("PRCURRSTAT", "00"))
            pr_status_at_date(project, date, record->status);
        else
            field_set(record->status, field(p.row.project_status));
        field_set(record->project_code3, field(p.row.cost_centre));
    }
    expense_record e;
    if (read_expense(expense, &e)) {
        std::snprintf(record->expense_code1, sizeof record->expense_code1, "%-10.10s", e.row.code2);
        // A first-level code has no parent: the field stays empty.
        if (code_parent) code_parent(expense, record->expense_parent, sizeof record->expense_parent);
        // The second code of an expense code is the ten characters from the
        // chargeable flag on (the flag and the start of the integration).
        const char* tail = reinterpret_cast<const char*>(&e.row) + offsetof(prer_row, chargeable);
        std::snprintf(record->expense_code2, sizeof record->expense_code2, "%-10.10s",
                      std::string(field_text(tail, 10)).c_str());
    }
}

int pr_post_check(const char* project, const char* expense, char* nominal_code, int to_log, int as_popup,
                  const char* period, const char* date) {
    // The route has to be set before the checks start, because they report their findings as they
    // go.
    msg_set_route(to_log, as_popup);
    return pr_post_check_rec(project, expense, nominal_code, period, date);
}

int pr_post_check_rec(const char* project, const char* expense, char* nominal_code, const char* period,
                      const char* date) {
    pr_posting_record record;
    pr_post_record_build(project, expense, date, &record);
    return pr_post_validate(&record, nominal_code, period);
}

int pr_post_validate_route(const pr_posting_record* record, char* nominal_code, int to_log, int as_popup,
                           const char* period) {
    msg_set_route(to_log, as_popup);
    return pr_post_validate(record, nominal_code, period);
}

int pr_post_validate(const pr_posting_record* record, char* nominal_code, const char* period) {
    const app_context_scope app("pr", "pr_valid_set_up", 0);
    const std::string project = field(record->project);
    const std::string expense = field(record->expense);

    project_record p;
    // Read again although the record was built from the same row: a caller may pass a record built
    // elsewhere, and the access check and the mapping need the row itself.
    const bool project_found = read_project(project.c_str(), &p);
    if (!project_found) return fail(PR_BAD_PROJECT, "invalid_project", project);
    if (!SecAccessRow("prpj.m", &p.row, 0)) return fail(PR_BAD_PROJECT, "access_error", ch_getuser());
    // The status is compared in upper case, so a stored 'o' works like 'O'. Any type but P, O and
    // S, a blank one included, takes no postings.
    const char type = static_cast<char>(std::toupper(static_cast<unsigned char>(p.row.post_status[0])));
    if (type == 'S') return fail(PR_NO_POSTINGS, "proj_suspended", project);
    if (type != 'P' && type != 'O') return fail(PR_NO_POSTINGS, "no_posting", project);

    expense_record e;
    if (!read_expense(expense.c_str(), &e)) return fail(PR_BAD_EXPENSE, "invalid_expense", expense);
    if (!SecAccessRow("prer.m", &e.row, 0)) return fail(PR_BAD_EXPENSE, "access_error", ch_getuser());
    if (expense.find('-') == std::string::npos) return fail(PR_NOT_DETAIL, "exp_not_detail", expense);
    // Type P admits only listed codes, while type O skips the list. A code of type 'E' is looked
    // up as kind 2, any other as kind 4.
    if (type == 'P' && !pr_code_allowed(project.c_str(), expense.c_str(), e.row.code_type[0] == 'E' ? 2 : 4))
        return fail(PR_CODE_NOT_ALLOWED, "proj_exp_bad", expense, project);

    const std::string posting(text(period));
    const std::string first(rtrim(field_text(e.row.active_periods, 4)));
    // The column holds two periods of four characters with one character between them, so the last
    // period starts at offset 5. Either may be blank, which leaves that side open.
    const std::string last(rtrim(field_text(e.row.active_periods + 5, 4)));
    const long posting_day = period_start_day(posting);
    // Start days are compared instead of the YYPP texts, because as text 9912 would sort after
    // 0001. The first and last periods themselves are still allowed.
    if ((!first.empty() && period_start_day(first) > posting_day) ||
        (!last.empty() && period_start_day(last) < posting_day))
        return fail(PR_PERIOD_INACTIVE, "per_inactive", posting, first, last);
    const std::string open_from(rtrim(syskey_get("PRPERIOD", "00")));
    if (open_from.empty()) return fail(PR_NO_PERIOD_KEY, "invalid_syskey", "PRPERIOD");
    if (posting_day < period_start_day(open_from)) return fail(PR_PERIOD_CLOSED, "bad_period", posting, open_from);

    return pr_map_to_gl(&p, record, nominal_code);
}

int pr_map_to_gl_route(const void* project_row, const pr_posting_record* record, char* nominal_code, int to_log,
                       int as_popup) {
    msg_set_route(to_log, as_popup);
    return pr_map_to_gl(project_row, record, nominal_code);
}

int pr_map_to_gl(const void* project_row, const pr_posting_record* record, char* nominal_code) {
    const prpj_row& project = *static_cast<const prpj_row*>(project_row);
    const std::string policy(rtrim(syskey_get("PRPOSTMISS", "00")));
    const std::string indicator(rtrim(field_text(project.pl_balance)));
    bool any_code = false;
    int result = PR_NO_MAPPING;
    for (int i = 0; i < kIntegrationCodes; ++i) {
        // The column is five slots of five bytes. A blank slot is passed over but keeps its
        // number: a code that stands alone in the third slot gives result 3, not 1.
        const std::string code(
            rtrim(field_text(project.integration_code + i * kIntegrationWidth, kIntegrationWidth)));
        if (code.empty()) continue;
        any_code = true;
        char key[RECORD_KEY_MAX] = {};
        std::snprintf(key, sizeof key, "%-4.4s", code.c_str());
        prig_row intg{};
        if (!prig_read(&intg, 0, kSlot, 'D', 1, key)) return fail(PR_BAD_INTEGRATION, "invalid_intg_code", code);
        char mapped[17] = {};
        // A code that does not map is no error: the next slot is tried and result keeps what an
        // earlier slot left in it.
        if (!map_integration_code(intg, *record, mapped)) continue;
        int skip = 0;
        result = pr_gl_code_check(mapped, policy.c_str(), indicator.c_str(), i, &skip);
        // The caller's buffer is written only here, so it keeps its old content on every failure.
        if (result > 0) {
            std::snprintf(nominal_code, 17, "%s", mapped);
            if (!blank(project.warn_on_code)) pr_warn_level(result, project.warn_on_code);
        }
        // A usable code leaves skip at 0 and ends the search, as does a failure that the policy
        // does not pass over. Only a skipped code lets the next slot be tried.
        if (!skip) return result;
    }
    // A barred code that was skipped leaves its negative result behind, so this note appears only
    // when the outcome is 0. It tells a project without any integration codes from one whose codes
    // led nowhere.
    if (result == PR_NO_MAPPING) msg_route(PR_ROUTE_NOTE, any_code ? "none_map_up!" : "all_blank!");
    return result;
}

int pr_gl_code_check_route(const char* code, const char* policy, const char* indicator, int index, int* skip,
                           int to_log, int as_popup) {
    msg_set_route(to_log, as_popup);
    return pr_gl_code_check(code, policy, indicator, index, skip);
}

int pr_gl_code_check(const char* code, const char* policy, const char* indicator, int index, int* skip) {
    const std::string rule(text(policy));
    const std::string nominal(text(code));
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%s", nominal.c_str());
    char row[kMasterRow];
    if (FileRead(kMasterFile, kSlot, 'D', 1, key, 0, row, 0)) {
        // A code of type 'D' is reported under each policy, SKIP included; the policy only decides
        // whether the caller may go on.
        if (nl_code_post_type(nominal.c_str()) == 'D') {
            if (rule == "SKIP" || rule == "WARNSKIP") *skip = 1;
            return fail(PR_NLCODE_BARRED, rule == "WARNSKIP" ? "map_gl_inv_skip" : "map_gl_inv", nominal);
        }
        const std::string wanted(text(indicator));
        // A wrong indicator or a suspended code leaves *skip alone, so either ends the search even
        // under SKIP. A blank indicator on the project matches any code.
        if (!wanted.empty() && wanted[0] != row[kMasterIndicator]) return fail(PR_BAD_INDICATOR, "bad_ind");
        if (row[kMasterSuspended] == 'Y') return fail(PR_NLCODE_SUSPENDED, "code_suspended");
        return index + 1;
    }
    if (rule == "SKIP") {
        *skip = 1;
        return PR_NO_MAPPING;
    }
    if (rule == "WARNSKIP") {
        msg_route(PR_ROUTE_NOTE, "warn_inv_nlcode", nominal);
        *skip = 1;
        return PR_NO_MAPPING;
    }
    // The policy is looked at in full only when the code is not on file, so an unknown PRPOSTMISS
    // goes unnoticed while the mapped codes exist.
    if (rule == "ERROR") return fail(PR_NLCODE_MISSING, "invalid_nlcode", nominal);
    return fail(PR_BAD_POLICY, "invalid_syskey", "PRPOSTMISS");
}

void pr_warn_level(int result, const char* level) {
    // The result is compared as a character, which holds for the valid results 1 to 5. With level
    // "2", result 1 stays silent while 2 and 3 give the warning.
    const char digit = static_cast<char>('0' + result);
    if (!level || digit < level[0]) return;
    const app_context_scope app("pr", "pr_valid_set_up", 0);
    msg_route(PR_ROUTE_WARNING, "warn_level", std::string(1, digit), std::string(1, level[0]));
}
