/*
 * Takes a held journal from its locked header record through a fixed chain of checks to a
 * rewritten record without the hold. nljrn_authorise drives the chain: the user's right, then the
 * lines through nljrn_validate_lines and check_line, then disputes, totals and inter-entity
 * control lines, and the first failure decides the result code. The header is locked through SLOT
 * meanwhile, while the line checks read without a lock through slot 3. The caller supplies an open
 * nl_valid_context, as nljrn_authorise_logged does before it prints the outcome;
 * nljrn_validate_line opens its own.
 */
#include "common/postings/journal_authorise/journal_authorise.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/currencies/currency_rate.h"
#include "common/postings/inter_entity/ie_companies.h"
#include "common/postings/inter_entity/ie_control_journal.h"
#include "common/ledgers/journals/journal_disputes.h"
#include "common/ledgers/journals/journal_record.h"
#include "common/ledgers/journals/user_activity.h"
#include "common/ledgers/nominal_codes/code_structure.h"
#include "common/ledgers/nominal_codes/nl_valid_context.h"
#include "common/ledgers/nominal_validation/nl_context.h"
#include "common/ledgers/nominal_validation/nominal_validation.h"
#include "common/projects/journal_projects/journal_projects.h"
#include "common/projects/project_ledger/project_ledger_rows.h"
#include "common/projects/project_posting/project_posting.h"
#include "extensions/ledgers.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/appctx.h"
#include "platform/screen/input.h"
#include "platform/screen/keys.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "records/tables/journal_io.h"
#include "table_modules/project.h"
#include "tables/common_journals.h"
#include "tables/nominal.h"
#include "tables/nominal_validation.h"

namespace {

constexpr int SLOT = 2;          // nljrn.m held for the authorisation
constexpr int NLCOST_FILE = 246;
constexpr int PRJX_SLOT = 2;

// Drops the trailing blanks of a fixed-width field, which lets the callers below test for blank
// with empty() and compare with short literals such as H.
std::string text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// Takes the width from the array type, so a record member cannot be read with the wrong length; a
// bare pointer has no such width and needs the form above.
template <size_t N>
std::string text(const char (&field)[N]) {
    return text(field, N);
}

// The number is cut or padded to 14 characters: "000000070 " gains four blanks where a
// continuation record has its "/001". A null journal gives 14 blanks.
std::string header_key(const char* journal) {
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%-14.14s", journal ? journal : "");
    return key;
}

const std::string& deleted_text() {
    // Looked up once per process and kept, because live() compares every non-blank line code with
    // it.
    static const std::string t = [] {
        app_context_scope app("nl", "system", 0);
        return std::string(rtrim(fmsg("delete")));
    }();
    return t;
}

// Reads the journal's header record with its lock, waiting at "locked"
// while another user holds it. false (errcode kept) when it cannot be read.
bool read_locked(const char* journal, nljrn_record* r, nljrn_x* x) {
    // A run without a user gives up after about a minute.
    const std::string shown = text(journal, 10);
    row_lock_policy policy;
    policy.popup = "locked";
    // The policy holds a bare pointer into shown, so shown has to outlive the wait below.
    policy.popup_text = shown.c_str();
    policy.give_up = [&] { runlog_write(fmsg("locked", shown)); };
    return wait_for_row_lock(
               [&] {
                   char key[RECORD_KEY_MAX] = {};
                   std::snprintf(key, sizeof key, "%s", header_key(journal).c_str());
                   // The reader answers 0 or a negative status. A read that fails without a
                   // negative errcode is turned into DBI_ERROR, since otherwise the >= 0 test at
                   // the end would take it for success.
                   if (nljrn_slot_readx(r, x, 1, SLOT, 'D', 1, key) && errcode >= 0) return 0;
                   return errcode < 0 ? errcode : static_cast<int>(DBI_ERROR);
               },
               policy) >= 0;
}

bool projects_installed() { return rtrim(syskey_value("PR_INSTAL")) == "YES"; }

// The page number of a record: 0 for the header record, else the count
// behind its "/".
int page_of(const nljrn_record& r) { return r.key[10] == '/' ? std::atoi(std::string(r.key + 11, 3).c_str()) : 0; }

// The project and expense codes of a line slot of the record.
void line_projects(const nljrn_record& r, int slot, std::string* project, std::string* expense) {
    // Both results are cleared first, so without the projects module or without a row for this
    // page the line simply counts as having no codes.
    project->clear();
    expense->clear();
    if (!projects_installed()) return;
    prjx_row codes{};
    nl_jrn_ext_key(std::string(r.key, 10).c_str(), page_of(r), &codes);
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%s", codes.journal_key);
    // A page without project codes is no error here, so the caller's errcode is put back after the
    // read. The codes lie 21 bytes apart and are 20 wide: slot 2 starts at byte 42.
    const int saved = errcode;
    if (prjx_read(&codes, 0, PRJX_SLOT, 'D', 1, key)) {
        *project = text(codes.projects + 21 * slot, 20);
        *expense = text(codes.projects2 + 21 * slot, 20);
    }
    errcode = saved;
}

// The checks of one live line of mode "A": projects, cost centre,
// currency, then (last_code) or first the posting code.
int check_line(const nljrn_record& r, int slot, nl_valid_context* context, bool posting_check, bool code_last) {
    // Resets the shared context before each line, as one context serves all the lines of a
    // journal.
    nl_ctx_reset(context, 0);
    std::string project, expense;
    line_projects(r, slot, &project, &expense);
    if (!project.empty()) {
        pr_project_record p{};
        // The lookups answer 0 for an unknown code and a negative number for one that cannot be
        // used, hence two result codes for projects and two for expenses.
        const int found = nl_proj_desc(&p, project.c_str(), 0, 0);
        if (found == 0) return NLJRN_INVALID_PROJECT;
        if (found < 0) return NLJRN_INACCESSIBLE_PROJECT;
    }
    if (!expense.empty()) {
        pr_expense_record e{};
        const int found = nl_exp_desc(&e, expense.c_str(), 0, 0);
        if (found == 0) return NLJRN_INVALID_EXPENSE;
        if (found < 0) return NLJRN_INACCESSIBLE_EXPENSE;
    }
    const std::string date = text(r.line_date);
    // The mapping is checked only when the line has both codes. Year and period are joined as two
    // characters each, so year 26 and period 03 give 2603.
    if (posting_check && !project.empty() && !expense.empty()) {
        char period[8];
        std::snprintf(period, sizeof period, "%-2.2s%-2.2s", syskey_nlyear(), syskey_nlperiod());
        char nominal[17] = {};
        if (pr_post_check(project.c_str(), expense.c_str(), nominal, 0, 1, period, date.c_str()) < 1)
            return NLJRN_INVALID_PROJECT_POSTING;
    }
    char code[32] = {};
    std::snprintf(code, sizeof code, "%s", text(r.code[slot]).c_str());
    std::vector<char> master(1192 + 16);
    // With code_last the same validation runs after the currency check instead, so a line with
    // both a bad currency and a bad posting code reports the currency there and the posting code
    // here.
    if (!code_last && nl_validate_code(code, master.data(), context, nullptr) != NL_VALID) return NLJRN_INVALID_CODE;
    std::string account_currency = text(r.account_currency[slot]);
    const int cost_length = nl_cost_code_length();
    // The key is the leading part of the posting code: a length of 8 takes 1234-100 from
    // 1234-100-AA. A length of 0 means no cost centres are set up, and the check is skipped.
    if (cost_length > 0) {
        char key[RECORD_KEY_MAX] = {};
        std::snprintf(key, sizeof key, "%-*.*s", cost_length, cost_length, text(r.code[slot]).c_str());
        nlcost_row cost{};
        // errcode is tested inside the expression and restored only afterwards; restoring it
        // earlier would hide a failed read. A context without an open cost-centre file (negative
        // handle) also counts as not found.
        const int saved = errcode;
        const bool found = context->nlcost_handle >= 0 &&
                           HandleFileRead(NLCOST_FILE, context->nlcost_handle, 'D', 1, key, 0, &cost, 0) &&
                           errcode >= 0;
        errcode = saved;
        if (!found) return NLJRN_INVALID_COST_CENTRE;
        if (code_last) account_currency = text(cost.currency);
    }
    const std::string currency = text(r.currency[slot]);
    // A line without a currency passes. Otherwise using_da0659 picks the conversion routine; on
    // the other branch just -1 and -3 refuse the line, and any other answer is accepted.
    if (!currency.empty()) {
        const std::string base(rtrim(syskey_nlbasecurr()));
        const std::string type = text(r.currency_type[slot]);
        if (using_da0659()) {
            if (curr_convert_by_type(base.c_str(), currency.c_str(), type.c_str(), syskey_nlyear(), syskey_nlperiod(),
                                     date.c_str(), "", 0, 0) != CURR_OK)
                return NLJRN_INVALID_CURRENCY;
        } else {
            const int found = currency_period_rate(currency.c_str(), syskey_nlyear(), base.c_str(), type.c_str(),
                                                   syskey_nlperiod(), date.c_str(), "");
            if (found == -1 || found == -3) return NLJRN_INVALID_CURRENCY;
        }
    }
    if (code_last && nl_validate_code(code, master.data(), context, nullptr) != NL_VALID) return NLJRN_INVALID_CODE;
    return 0;
}

// Blank slots and lines marked with the deleted text are left out of the line checks, so whatever
// else such a slot holds cannot block a journal.
bool live(const nljrn_record& r, int slot) {
    const std::string code = text(r.code[slot]);
    return !code.empty() && code != deleted_text();
}

// The native layout numbers its line slots from 1, the other from 0. Loops therefore run from
// first_slot() for nljrn_max_lines() slots, not from 0.
int first_slot() { return nljrn_native_layout() ? 1 : 0; }

}  // namespace

// The next call overwrites the returned text, so callers copy it into a std::string at once. Codes
// without a case, negative database statuses among them, get the unknown_error text with their
// number.
const char* nljrn_auth_result_text(int code) {
    static std::string t;
    app_context_scope app("nl", "journal_authorise", 0);
    const char* key = nullptr;
    switch (code) {
    case 0: t.clear(); return t.c_str();
    case 1: key = "not_found"; break;
    case 2: key = "not_awaiting"; break;
    case 3: key = "not_auth"; break;
    case 4: key = "not_balanced"; break;
    case 5: key = "lines_in_error"; break;
    case 6: key = "invalid_gl_code"; break;
    case 7: key = "invalid_pr_code"; break;
    case 8: key = "inaccess_pr_code"; break;
    case 9: key = "invalid_er_code"; break;
    case 10: key = "inaccess_er_code"; break;
    case 11: key = "invalid_cost"; break;
    case 12: key = "invalid_curr"; break;
    case 13: key = "inv_pr_map"; break;
    case 21: key = "dispute_forbid"; break;
    case 22: key = "ie_create_failed"; break;
    case 24: key = "no_value"; break;
    case 98: key = "cleared"; break;
    default: t = fmsg("unknown_error", code); return t.c_str();
    }
    t = fmsg(key);
    return t.c_str();
}

int nl_cost_code_length() {
    const std::string structure(rtrim(syskey_get("NLCCSTR", "11")));
    if (structure.empty()) return 0;
    int lengths[5] = {};
    codestr_parse(structure.c_str(), lengths);
    return codeseg_length(lengths, 4);
}

// Reads the header record, then each following record while its first ten characters still match
// the journal number, and stops at the first failure. Nothing is locked here; slot 3 keeps these
// reads apart from the record that nljrn_authorise holds in SLOT.
int nljrn_validate_lines(const char* journal, nl_valid_context* context, const char* mode) {
    const bool all = mode && mode[0] == 'A';
    const std::string j(field_text(journal ? journal : "", 10));
    nljrn_record r{};
    nljrn_x x{};
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%s", header_key(j.c_str()).c_str());
    if (!nljrn_slot_readx(&r, &x, 0, 3, 'D', 1, key) || errcode < 0) {
        app_context_scope app("nl", "journal_authorise", 0);
        fpopmsg("not_found", rtrim(j));
        return NLJRN_VANISHED;
    }
    const int first = first_slot();
    const int lines = nljrn_max_lines();
    do {
        for (int slot = first; slot < first + lines; ++slot) {
            // The flags are two bytes apart, so slot 3 has its flag at index 6. This test comes
            // before live(), so a flagged line fails the journal even when it is blank or deleted.
            // Slots are finished one by one: a bad code in an earlier slot is reported before a
            // flag in a later one.
            if (x.error_flag[2 * slot] == 'E') return NLJRN_LINES_IN_ERROR;
            if (!all || !live(r, slot)) continue;
            const int failed = check_line(r, slot, context, false, false);
            if (failed) return failed;
        }
    } while (nljrn_slot_readx(&r, &x, 0, 3, 'N', 1, key) && errcode >= 0 && std::strncmp(r.key, j.c_str(), 10) == 0);
    return 0;
}

// The read overwrites record and x, so values the caller changed in memory but did not store are
// lost, and the key is copied out beforehand. There is a single return at the end so that the
// context opened here gets closed on each path. A blank or deleted slot answers 0.
int nljrn_validate_line(nljrn_record* record, nljrn_x* x, int slot) {
    nl_valid_context context{};
    nl_open_files(-1, &context, 0);
    char key[RECORD_KEY_MAX] = {};
    if (record->key[10] == '/')
        std::snprintf(key, sizeof key, "%-10.10s%.3s ", record->key, record->key + 11);
    else
        std::snprintf(key, sizeof key, "%-14.14s", record->key);
    int result = 0;
    if (!nljrn_slot_readx(record, x, 0, 3, 'D', 1, key) || errcode < 0) {
        app_context_scope app("nl", "journal_authorise", 0);
        fpopmsg("not_found", text(record->key, 10));
        result = NLJRN_VANISHED;
    } else if (live(*record, slot)) {
        result = check_line(*record, slot, &context, true, true);
    }
    nl_close_files(&context);
    return result;
}

// The order of the steps matters: checks that write nothing come first, and the transaction opens
// only when the journal can be released. Every return after the declaration of close_at_end closes
// the table; tx is declared later and so is destroyed before that happens.
int nljrn_authorise(const char* user, const char* journal, nl_valid_context* context) {
    app_context_scope app("nl", "journal_authorise", 0);
    const std::string j(field_text(journal ? journal : "", 10));
    const std::string who(rtrim(user ? user : ""));
    nljrn_record r{};
    nljrn_x x{};
    struct table_close {
        ~table_close() { FileClosex(NLJRN_FILE, SLOT); }
    } close_at_end;
    if (!read_locked(j.c_str(), &r, &x)) {
        fpopmsg("not_found", rtrim(j));
        return NLJRN_NOT_FOUND;
    }
    // Unlocks before the popup, so that other users do not wait for the journal while this user
    // reads the message.
    auto refuse = [&](int code) {
        nljrn_unlock(SLOT);
        poplist({fmsg("cannot_auth", rtrim(j)), std::string(nljrn_auth_result_text(code))});
        return code;
    };
    // Answers without a popup. Both an authoriser and the hold "H" are needed, so a journal
    // released earlier ends here.
    if (text(x.authoriser).empty() || text(r.hold) != "H") {
        nljrn_unlock(SLOT);
        return NLJRN_NOT_AWAITING;
    }
    // The credit total is the value held against the user's right. It is read before the totals
    // are compared, so an unbalanced journal can be refused for the user first.
    if (!nluact_authorise_ok(who.c_str(), text(x.authoriser).c_str(), r.credit_total)) return refuse(NLJRN_NOT_AUTHORISER);
    const int invalid = nljrn_validate_lines(j.c_str(), context, "A");
    // The validation has already told the user that the journal is gone, so a second popup through
    // refuse is avoided.
    if (invalid == NLJRN_VANISHED) {
        nljrn_unlock(SLOT);
        return invalid;
    }
    if (invalid) return refuse(invalid);
    const std::string action(rtrim(syskey_get("NLDISPACT", "00")));
    // Any other setting ignores disputes, and the lookup is then not even made.
    if ((action == "PREVENT" || action == "WARN") && nljrn_has_dispute(j.c_str())) {
        if (action == "PREVENT") return refuse(NLJRN_DISPUTED);
        // Only key 9 goes on; key 1 leaves the journal held. The allowed keys are set back to {0}
        // before the answer is looked at, so both ways out restore them.
        allowkey({1, 9, 0});
        const int key = poplist({fmsg("dispute_warn", rtrim(j))});
        allowkey({0});
        if (key != 9) {
            nljrn_unlock(SLOT);
            return NLJRN_DISPUTED;
        }
    }
    // The totals are known before anything is made: a journal that cannot
    // be released gets no control lines.
    if (r.debit_total != r.credit_total) return refuse(NLJRN_NOT_BALANCED);
    // Both totals are equal by now, so testing one is enough. Totals of 0 and 5 have already been
    // refused as unbalanced, not as without value.
    if (r.debit_total == 0) return refuse(NLJRN_NO_VALUE);
    dbi_transaction tx;
    if (rtrim(syskey_value("IE_INSTAL")) == "YES" && !text(x.orig_target_co).empty()) {
        char year[4] = {};
        // An empty indicator is passed on as one blank, so that kind is a string of exactly one
        // character.
        const std::string kind(1, r.year_indicator[0] ? r.year_indicator[0] : ' ');
        ie_year_adjust(kind.c_str(), syskey_nlyear(), year);
        if (!ie_control_confirm(j.c_str(), context, year, text(r.posting_period).c_str(), 0)) {
            // The transaction is undone before refuse shows its popup, so it does not stay open
            // while the user reads.
            tx.abort();
            return refuse(NLJRN_CONTROL_FAILED);
        }
    }
    // Read again because the control line step may have changed the stored journal; rewriting the
    // copy from the start of the function would put the old contents back.
    if (!read_locked(j.c_str(), &r, &x)) {
        tx.abort();
        return errcode < 0 ? errcode : NLJRN_VANISHED;
    }
    field_set(r.hold, "");
    field_set(x.authorised_by, who);
    field_set(x.authorised_name, nluact_read(who.c_str()));
    field_set(x.auth_date, datconv(today()));
    const bool written = nljrn_slot_rewritex(&r, &x, SLOT) && errcode >= 0;
    // Kept before the unlock, which could change errcode, so that the caller gets the status of
    // the rewrite.
    const int status = errcode;
    nljrn_unlock(SLOT);
    if (!written) {
        tx.abort();
        return status < 0 ? status : DBI_ERROR;
    }
    const int committed = tx.commit();
    return committed < 0 ? committed : NLJRN_AUTHORISED;
}

// The answer -1 does not prove that this call released the journal: one that was not awaiting
// authorisation also gives -1, though its log line shows not_auth with the reason. Every other
// refusal and each database failure gives 0.
int nljrn_authorise_logged(const char* user, const char* journal) {
    app_context_scope app("nl", "journal_authorise", 0);
    nl_valid_context context{};
    nl_open_files(-1, &context, 0);
    sysopen();
    useprint("auth_log");
    gettime();
    printfld("header", "title", fmsg("auth_log_title"), "user", std::string(rtrim(user ? user : "")), "date_time",
             std::string(sysdate) + " " + systime);
    const int result = nljrn_authorise(user, journal, &context);
    printfld("detail", "journal", std::string(field_text(journal ? journal : "", 10)), "action",
             fmsg(result == 0 ? "authorised" : "not_auth"), "reason", std::string(nljrn_auth_result_text(result)));
    endprint("auth_log");
    sysclose();
    nl_close_files(&context);
    return result == NLJRN_AUTHORISED || result == NLJRN_NOT_AWAITING ? -1 : 0;
}

// Does not look at the hold, which nljrn_authorise does require, so -1 here can still be followed
// by NLJRN_NOT_AWAITING there. The read takes no lock and errcode is restored, which leaves the
// caller's state as it was.
int nljrn_awaiting_authorisation(const char* journal) {
    nljrn_record r{};
    nljrn_x x{};
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%s", header_key(journal).c_str());
    const int saved = errcode;
    const bool found = nljrn_slot_readx(&r, &x, 0, 3, 'D', 1, key) && errcode >= 0;
    errcode = saved;
    return found && !text(x.authoriser).empty() && text(x.authorised_by).empty() ? -1 : 0;
}
