/*
 * Replaces the control lines of an inter-entity journal, with removal and rebuild in one
 * transaction. Removal clears the lines marked as control lines, drops the pages behind the last
 * ordinary line and sets counts and totals to what remains. The rebuild gathers the remaining
 * lines into a list in memory, one entry for each distinct control line, and appends the entries
 * behind the last line. Removal has to come first: the rebuild takes each line that is neither
 * blank nor deleted as an ordinary one and continues from the count that removal wrote.
 */
#include "common/postings/inter_entity/ie_control_journal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/currencies/currency_rate.h"
#include "common/ledgers/journals/journal_record.h"
#include "common/ledgers/ledger_services/contra_accounts.h"
#include "common/ledgers/nominal_validation/nl_context.h"
#include "common/ledgers/nominal_validation/nominal_validation.h"
#include "common/projects/journal_projects/journal_projects.h"
#include "extensions/ledgers.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "platform/screen/appctx.h"
#include "platform/screen/input.h"
#include "platform/screen/keys.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "records/lists/linked_list.h"
#include "records/services/using.h"
#include "records/tables/journal_io.h"
#include "table_modules/project.h"
#include "tables/common_journals.h"
#include "tables/ledger_services.h"
#include "tables/nominal.h"
#include "tables/nominal_validation.h"

namespace {

constexpr int SLOT = 4;          // nljrn.m as the authorisation holds it
constexpr int LAST_PAGE = 999;
constexpr int CODE_CHARS = 16;
constexpr int NLMAST_FILE = 244;
constexpr int NLCOST_FILE = 246;
constexpr int KEY_CHARS = 70;

// A control line being summarised.
#pragma pack(push, 1)
struct control_line {
    // No offset is set for the list's one key, so it starts at byte 0 and this has to stay the
    // first member.
    char key[KEY_CHARS];
    char type[2];
    char currency[4];
    char rate_type[4];
    char line_kind[2];
    char flag_b[2];
    char rate_operator[2];
    char control_code[18];
    char source_code[18];
    char narrative[22];
    char account_currency[4];
    char currency2[4];
    char flag_a[2];
    double base_amount;
    double second_amount;
    double currency_amount;
    double account_amount;
    double rate;
    // The euro fields of DA0659: the transaction rates of the first line
    // summarised, the reporting rates of the last conversion.
    double txn_rate1;
    double txn_rate2;
    char txn_op1[2];
    char txn_op2[2];
    double rep_rate1;
    double rep_rate2;
    char rep_op1[2];
    char rep_op2[2];
    char spare[2];
};
#pragma pack(pop)
// Packed, the doubles start at byte 154, which is not a multiple of 8, so reach them as members
// and not through a pointer to double.
static_assert(sizeof(control_line) == 236);

struct layout {
    int lines;  // L: lines a page
    int first;  // F: the first slot used
};

// In the native layout slot 0 is left out and the lines sit in slots 1 to L, otherwise in 0 to L -
// 1. Loops over lines therefore start at first.
layout page_layout() { return {nljrn_max_lines(), nljrn_native_layout() ? 1 : 0}; }

// The key of a page as the journal's key 1 reads it: the journal number
// and the page's count (blank on page 000).
std::string page_key(const char* journal, int page) {
    // Both forms have 14 characters: for journal "J000000012" page 2 gives "J000000012002 ", and
    // page 0 the number with four blanks. Page 0 takes up to 14 characters of journal, so nothing
    // but blanks may follow the ten of the number.
    char key[RECORD_KEY_MAX] = {};
    if (page == 0)
        std::snprintf(key, sizeof key, "%-14.14s", journal);
    else
        std::snprintf(key, sizeof key, "%-10.10s%03d ", journal, page);
    return key;
}

// The record key of a page: "/" and the count behind the number.
std::string record_key(const char* journal, int page) {
    // Page 2 of "J000000012" gives "J000000012/002"; the count starts at byte 11, where
    // journal_pages reads it.
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%-10.10s/%03d", journal, page);
    return key;
}

bool read_page(const char* journal, int page, nljrn_record* record, nljrn_x* x, int lock = 0) {
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%s", page_key(journal, page).c_str());
    return nljrn_slot_readx(record, x, lock, SLOT, 'D', 1, key) && errcode >= 0;
}

// Callers rewrite the page they last read through read_page. Keep it so when adding reads, since
// all of them share SLOT.
bool rewrite_page(const nljrn_record* record, const nljrn_x* x) { return nljrn_slot_rewritex(record, x, SLOT) && errcode >= 0; }

// The page numbers of the journal, in key order.
std::vector<int> journal_pages(const char* journal) {
    // Stays empty when page 0 cannot be read. Otherwise the reads go on from page 0 until the
    // first ten characters of a record differ from journal. These are compared as they stand, so
    // journal has to be filled out to ten characters just as the record key is.
    std::vector<int> pages;
    nljrn_record record{};
    nljrn_x x{};
    if (!read_page(journal, 0, &record, &x)) return pages;
    pages.push_back(0);
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%s", page_key(journal, 0).c_str());
    while (nljrn_slot_readx(&record, &x, 0, SLOT, 'N', 1, key) && errcode >= 0 &&
           std::strncmp(record.key, journal, 10) == 0) {
        pages.push_back(std::atoi(std::string(record.key + 11, 3).c_str()));
    }
    return pages;
}

// line_clear writes this word as the code of a cleared line and live looks for it, so both have to
// take it from here.
const std::string& deleted_text() {
    static const std::string text = [] {
        app_context_scope app("nl", "system", 0);
        return std::string(rtrim(fmsg("delete")));
    }();
    return text;
}

// Does not look at the control mark, so a control line counts as live too; ie_control_remove tests
// the mark first for that reason.
bool live(const nljrn_record& r, int slot) {
    const std::string code(rtrim(field_text(r.code[slot])));
    return !code.empty() && code != deleted_text();
}

// Each slot has two bytes, the letter and its terminator: slot 3 has its letter at byte 6.
char control_type(const nljrn_x& x, int slot) { return x.ie_indicator[2 * slot]; }

void set_text(char* field, size_t width, std::string_view text) {
    std::memset(field, 0, width);
    std::memcpy(field, text.data(), text.size() < width - 1 ? text.size() : width - 1);
}

// The journal project extension (prjx.m) is kept beside the pages while
// projects are in use on inter-entity journals.
bool projects_in_use() { return using_ie_da0582() && rtrim(syskey_value("PR_INSTAL")) == "YES"; }

constexpr int PRJX_SLOT = 2;

// The slot is not closed up: it keeps the deletion word as its code, and the lines behind it stay
// in their places. The page and the projects row are changed in memory alone; the caller stores
// them.
void line_clear(nljrn_record& r, nljrn_x& x, int slot, prjx_row* projects) {
    if (projects) {
        std::memset(projects->projects + 21 * slot, 0, 21);
        std::memset(projects->projects2 + 21 * slot, 0, 21);
    }
    set_text(r.code[slot], sizeof r.code[slot], deleted_text());
    std::memset(r.line_field[slot], 0, sizeof r.line_field[slot]);
    std::memset(r.narrative[slot], 0, sizeof r.narrative[slot]);
    std::memset(r.account_currency[slot], 0, sizeof r.account_currency[slot]);
    std::memset(r.currency[slot], 0, sizeof r.currency[slot]);
    std::memset(r.currency_type[slot], 0, sizeof r.currency_type[slot]);
    std::memset(r.line_kind[slot], 0, sizeof r.line_kind[slot]);
    std::memset(r.line_flag[slot], 0, sizeof r.line_flag[slot]);
    std::memset(r.rate_operator[slot], 0, sizeof r.rate_operator[slot]);
    std::memset(r.rate_flag[slot], 0, sizeof r.rate_flag[slot]);
    r.base_amount[slot] = r.line_amount[slot] = r.currency_amount[slot] = r.second_amount[slot] = r.rate[slot] = 0;
    x.ie_indicator[2 * slot] = x.ie_indicator[2 * slot + 1] = '\0';
    std::memset(x.target_project + 21 * slot, 0, 21);
}

void put_count(char* field, size_t width, const char* format, int n) {
    char text[16];
    std::snprintf(text, sizeof text, format, n);
    set_text(field, width, text);
}

// Shows a message: to the run log in batch, else as a pop-up.
void tell(int batch, const std::string& key, const std::vector<std::string>& args) {
    if (batch)
        printlog(fmsg_list(key, args));
    else
        fpopmsg_list(key, args);
}

int decimals_of_company() {
    const std::string dec(rtrim(syskey_value("LOCALDEC")));
    return dec.empty() ? 2 : std::atoi(dec.c_str());
}

// ---------------------------------------------------------------- summary

struct build_state {
    ll_list list{};
    // Lent by the caller; its table handles are used for the reads below.
    nl_valid_context* context = nullptr;
    std::string year, period;
    int decimals = 2;
    int batch = 0;
    // The rates and operators of the last conversion (DA0659).
    double last_rate = 0, last_cross_rate = 0;
    char last_op = '\0', last_cross_op = '\0';
};

// The currency of a control account: of its cost centre when the codes
// have one, else of the account; blank means the ledger's base currency.
bool account_currency(build_state& s, const std::string& code, std::string& currency) {
    // With a cost-centre length of 4, code "12345678" reads cost centre "1234", and the account's
    // own row is not read.
    char key[RECORD_KEY_MAX] = {};
    if (s.context->cc_length != 0) {
        std::snprintf(key, sizeof key, "%-*.*s", s.context->cc_length, s.context->cc_length, code.c_str());
        nlcost_row row{};
        if (!HandleFileRead(NLCOST_FILE, s.context->nlcost_handle, 'D', 1, key, 0, &row, 0) || errcode < 0) {
            tell(s.batch, "ie_cc_error", {std::string(rtrim(key))});
            return false;
        }
        currency = std::string(rtrim(field_text(row.currency)));
    } else {
        std::snprintf(key, sizeof key, "%-16.16s", code.c_str());
        nlmast_row row{};
        if (!HandleFileRead(NLMAST_FILE, s.context->nlmast_handle, 'D', 1, key, 0, &row, 0) || errcode < 0) {
            tell(s.batch, "ie_nlcode_error", {"", code, ""});
            return false;
        }
        currency = std::string(rtrim(field_text(row.account_currency)));
    }
    if (currency.empty()) currency = rtrim(syskey_nlbasecurr());
    return true;
}

// The line's amount in the control account's currency, into account and
// its currency into account_currency; the rate operator may change.
bool control_amount(build_state& s, const nljrn_record& r, int slot, const std::string& control, double* amount,
                    std::string* currency, char* rate_operator) {
    // Amounts the line already holds are tried first, so a rate is needed just for a further
    // currency. Take a line with USD as account currency, EUR as transaction currency and GBP as
    // base: a control account in EUR takes the transaction amount as it is, one in CHF is
    // converted from the base amount.
    std::string target;
    if (!account_currency(s, control, target)) return false;
    const std::string own(rtrim(field_text(r.account_currency[slot])));
    const std::string tcur(rtrim(field_text(r.currency[slot])));
    const std::string base(rtrim(syskey_nlbasecurr()));
    *currency = target;
    if (target == own) {
        *amount = r.line_amount[slot];
    } else if (target == tcur) {
        *amount = r.currency_amount[slot];
    } else if (target == base) {
        *amount = r.base_amount[slot];
    } else {
        const std::string type(rtrim(field_text(r.currency_type[slot])));
        const std::string date(rtrim(field_text(r.journal_date, sizeof r.journal_date)));
        if (using_da0659()) {
            // The rate is looked up from the target to the base, while the amount in hand is in
            // base, hence the -1 when it is applied. This branch leaves rate_operator alone and
            // keeps the rates in s, from where summarise copies them into new entries.
            if (curr_convert_by_type(target.c_str(), base.c_str(), type.c_str(), s.year.c_str(), s.period.c_str(),
                                     date.c_str(), "", s.batch ? 0 : 1, s.batch ? 1 : 0) != CURR_OK)
                return false;
            rate_record rate = curr_last_rate();
            *amount = curr_apply_rate(r.base_amount[slot], &rate, -1);
            s.last_rate = rate.rate;
            s.last_cross_rate = rate.cross_rate;
            s.last_op = rate.op[0];
            s.last_cross_op = rate.cross_op[0];
            return true;
        }
        const int found =
            currency_period_rate(base.c_str(), s.year.c_str(), target.c_str(), type.c_str(), s.period.c_str(),
                                 date.c_str(), "");
        if (found == -1 || found == -3) {
            const std::string code(rtrim(field_text(r.code[slot])));
            const std::vector<std::string> args = {control, code, target, type};
            if (s.batch) {
                printlog(fmsg_list("ie_currency_error1", args));
                printlog(fmsg_list("ie_currency_error2", args));
            } else {
                poplist({fmsg_list("ie_currency_error1", args), fmsg_list("ie_currency_error2", args),
                         fmsg("press_label")});
            }
            return false;
        }
        *rate_operator = curr_rate_now.operator_;
        // With '/' the base amount is multiplied, with another operator divided: 100 at a rate of
        // 1.25 gives 125 or 80. A zero rate goes the multiplying way too and gives 0 instead of a
        // division by zero.
        const double rate = curr_rate_now.rate;
        *amount = (*rate_operator != '/' && rate != 0) ? r.base_amount[slot] / rate : r.base_amount[slot] * rate;
    }
    return true;
}

// The account type and short name come from the journal's first page, the currency from the line.
// The codes are filled as control account, allowed discount and other discount, the order that the
// letters B, C and D follow here and in summarise.
bool contra_codes(build_state& s, const nljrn_x& first, const nljrn_record& r, int slot, std::string codes[3]) {
    const std::string account_type(rtrim(field_text(first.account_type)));
    const std::string short_name(rtrim(field_text(first.short_name)));
    const std::string currency(rtrim(field_text(r.currency[slot])));
    cecont_row row{};
    if (!contra_row("I", account_type.c_str(), short_name.c_str(), currency.c_str(), &row, nullptr)) {
        tell(s.batch, "ie_control_rec_err", {account_type, short_name, currency, errcode == ENDFILE ? "1" : "0"});
        return false;
    }
    const char* fields[3] = {row.control_account, row.allowed_discount, row.other_discount};
    const std::string code(rtrim(field_text(r.code[slot])));
    const char letters[3] = {'B', 'C', 'D'};
    for (int i = 0; i < 3; ++i) {
        char control[18] = {};
        std::snprintf(control, sizeof control, "%s", std::string(rtrim(field_text(fields[i], 17))).c_str());
        ie_code_fill_wild(control, code.c_str());
        codes[i] = rtrim(control);
    }
    for (int i = 0; i < 3; ++i) {
        // A discount code may be blank and is then left out; a blank control account still goes to
        // validation.
        if (i > 0 && codes[i].empty()) continue;
        char checked[32] = {};
        std::snprintf(checked, sizeof checked, "%s", codes[i].c_str());
        std::vector<char> record(1192);
        // Pop-ups are off during the validation, since a failure is reported through tell, which
        // heeds batch. The caller's setting is put back before the result is tested, so that it is
        // restored on the failing path too.
        const int kept_popups = s.context->popups;
        s.context->popups = 0;
        const int result = nl_validate_code(checked, record.data(), s.context, nullptr);
        s.context->popups = kept_popups;
        if (result != NL_VALID) {
            tell(s.batch, "ie_nlcode_error", {std::string(1, letters[i]), codes[i], code});
            return false;
        }
    }
    return true;
}

bool summarise(build_state& s, const nljrn_record& r, const nljrn_x& first, const nljrn_x& page_x, int slot) {
    std::string codes[3];
    if (!contra_codes(s, first, r, slot, codes)) return false;
    const char types[3] = {'B', 'C', 'D'};
    // A line with a base amount of 100 gives a B entry of -100, a C entry of 100 and a D entry of
    // -100: B offsets the line, and C and D cancel each other when both codes are set.
    const double signs[3] = {-1, 1, -1};
    bool ok = true;
    for (int i = 0; i < 3; ++i) {
        if (codes[i].empty()) continue;
        double account_amount = 0;
        std::string account_cur;
        char op = r.rate_operator[slot][0];
        if (!control_amount(s, r, slot, codes[i], &account_amount, &account_cur, &op)) {
            ok = false;  // the other types of the line are still looked at
            continue;
        }
        const char sign = r.base_amount[slot] > 0 ? '+' : '-';
        control_line line{};
        // Source lines with the same key become one control line. The operator is part of it, so
        // control_amount, which may change it, has to run first. The rate is written with six
        // decimals: 1.2345678 and 1.2345681 both give 1.234568 and fall together. The sign is that
        // of the source line and keeps debits from being netted against credits; zero counts as
        // '-'.
        std::snprintf(line.key, sizeof line.key, "%-1.1s%-3.3s%-3.3s%-1.1s%-1.1s%19f%c%-1.1s%-16.16s",
                      std::string(1, types[i]).c_str(), std::string(field_text(r.currency[slot])).c_str(),
                      std::string(field_text(r.currency_type[slot])).c_str(),
                      std::string(field_text(r.line_kind[slot])).c_str(),
                      std::string(field_text(r.rate_flag[slot])).c_str(), r.rate[slot], sign,
                      std::string(1, op ? op : ' ').c_str(), codes[i].c_str());
        const double k = signs[i];
        control_line stored{};
        if (ll_read(&s.list, 'D', 0, line.key, &stored)) {
            // Just the amounts grow; texts and rates stay those of the first line. Lines of 100
            // and 50 with one key give a B entry of -100 and then -150. The base amount is rounded
            // at each step, the others are not.
            stored.base_amount = pellround(k * r.base_amount[slot] + stored.base_amount, s.decimals, 0);
            stored.second_amount += k * r.second_amount[slot];
            stored.currency_amount += k * r.currency_amount[slot];
            stored.account_amount += k * account_amount;
            ll_rewrite(&s.list, &stored);
            continue;
        }
        line.type[0] = types[i];
        set_text(line.currency, sizeof line.currency, rtrim(field_text(r.currency[slot])));
        set_text(line.rate_type, sizeof line.rate_type, rtrim(field_text(r.currency_type[slot])));
        set_text(line.line_kind, sizeof line.line_kind, field_text(r.line_kind[slot]));
        set_text(line.flag_b, sizeof line.flag_b, field_text(r.rate_flag[slot]));
        line.rate_operator[0] = op;
        set_text(line.control_code, sizeof line.control_code, codes[i]);
        set_text(line.source_code, sizeof line.source_code, rtrim(field_text(r.code[slot])));
        set_text(line.narrative, sizeof line.narrative, field_text(r.narrative[slot]));
        set_text(line.account_currency, sizeof line.account_currency, account_cur);
        set_text(line.currency2, sizeof line.currency2, rtrim(field_text(r.currency[slot])));
        set_text(line.flag_a, sizeof line.flag_a, field_text(r.line_flag[slot]));
        line.base_amount = pellround(k * r.base_amount[slot], s.decimals, 0);
        line.second_amount = k * r.second_amount[slot];
        line.currency_amount = k * r.currency_amount[slot];
        line.account_amount = k * account_amount;
        line.rate = r.rate[slot];
        if (using_da0659()) {
            line.txn_rate1 = field_double(page_x.txn_rate1 + 8 * slot);
            line.txn_rate2 = field_double(page_x.txn_rate2 + 8 * slot);
            line.txn_op1[0] = page_x.txn_op1[2 * slot];
            line.txn_op2[0] = page_x.txn_op2[2 * slot];
            line.rep_rate1 = s.last_rate;
            line.rep_rate2 = s.last_cross_rate;
            line.rep_op1[0] = s.last_op;
            line.rep_op2[0] = s.last_cross_op;
        }
        ll_write(&s.list, &line);
    }
    return ok;
}

// ---------------------------------------------------------------- appending

struct append_state {
    // The journal and the layout have no defaults and must be set before line_put runs. Changes to
    // the page in hand are stored when new_page leaves it or when control_append ends.
    const char* journal;
    layout lay;
    int page = 0;  // the page in hand
    nljrn_record record{};
    nljrn_x x{};
    int next = 1;  // the next line number
};

bool new_page(append_state& a, int page) {
    if (!rewrite_page(&a.record, &a.x)) return false;
    const std::string key = record_key(a.journal, page);
    // The new page starts as a copy of the one in hand, which carries the header fields over, and
    // its line fields are emptied. The copy has to be taken before the read below writes into
    // a.record.
    nljrn_record fresh = a.record;
    std::memcpy(fresh.key, key.c_str(), 14);
    std::memset(fresh.key + 14, 0, sizeof fresh.key - 14);
    std::memset(fresh.code, 0, sizeof fresh.code);
    std::memset(fresh.base_amount, 0, sizeof fresh.base_amount);
    std::memset(fresh.line_field, 0, sizeof fresh.line_field);
    std::memset(fresh.line_amount, 0, sizeof fresh.line_amount);
    std::memset(fresh.narrative, 0, sizeof fresh.narrative);
    std::memset(fresh.account_currency, 0, sizeof fresh.account_currency);
    std::memset(fresh.currency, 0, sizeof fresh.currency);
    std::memset(fresh.currency_type, 0, sizeof fresh.currency_type);
    std::memset(fresh.line_kind, 0, sizeof fresh.line_kind);
    std::memset(fresh.line_flag, 0, sizeof fresh.line_flag);
    std::memset(fresh.rate_operator, 0, sizeof fresh.rate_operator);
    std::memset(fresh.rate_flag, 0, sizeof fresh.rate_flag);
    std::memset(fresh.currency_amount, 0, sizeof fresh.currency_amount);
    std::memset(fresh.second_amount, 0, sizeof fresh.second_amount);
    std::memset(fresh.rate, 0, sizeof fresh.rate);
    // The extension starts empty, so the account type and short name are not repeated on later
    // pages; contra_codes takes them from page 0.
    nljrn_x fresh_x{};
    a.page = page;
    // A page that exists already is taken as it stands, with its lines. One just written is read
    // back, so that it becomes the page in hand like the others.
    if (read_page(a.journal, page, &a.record, &a.x)) return true;
    if (!nljrn_slot_writex(&fresh, &fresh_x, SLOT) || errcode < 0) return false;
    return read_page(a.journal, page, &a.record, &a.x);
}

bool line_put(append_state& a, const control_line& line, int batch) {
    const int page = (a.next - 1) / a.lay.lines;
    const int slot = (a.next - 1) % a.lay.lines + a.lay.first;
    if (page > LAST_PAGE) {
        tell(batch, "ie_too_many_pages", {std::string(rtrim(field_text(a.journal, 10)))});
        return false;
    }
    if (page != a.page && !new_page(a, page)) return false;
    nljrn_record& r = a.record;
    set_text(r.code[slot], sizeof r.code[slot], field_text(line.control_code));
    std::memset(r.line_field[slot], 0, sizeof r.line_field[slot]);
    set_text(r.narrative[slot], sizeof r.narrative[slot], field_text(line.narrative));
    set_text(r.account_currency[slot], sizeof r.account_currency[slot], field_text(line.account_currency));
    set_text(r.currency[slot], sizeof r.currency[slot], field_text(line.currency2));
    set_text(r.currency_type[slot], sizeof r.currency_type[slot], field_text(line.rate_type));
    set_text(r.line_flag[slot], sizeof r.line_flag[slot], field_text(line.flag_a));
    set_text(r.rate_operator[slot], sizeof r.rate_operator[slot], std::string(1, line.rate_operator[0]));
    set_text(r.rate_flag[slot], sizeof r.rate_flag[slot], field_text(line.flag_b));
    const char kind = line.line_kind[0];
    // Kinds R and B become B; any other, a blank one included, becomes T.
    set_text(r.line_kind[slot], sizeof r.line_kind[slot], (kind == 'R' || kind == 'B') ? "B" : "T");
    r.base_amount[slot] = line.base_amount;
    r.second_amount[slot] = line.second_amount;
    r.currency_amount[slot] = line.currency_amount;
    // line_amount is the amount in the account's currency, which is how control_amount reads it
    // when the currencies agree.
    r.line_amount[slot] = line.account_amount;
    r.rate[slot] = line.rate;
    // The letter marks the line as a control line. Without it the next removal would keep the
    // line, and the rebuild would summarise it as an ordinary one.
    a.x.ie_indicator[2 * slot] = line.type[0];
    a.x.ie_indicator[2 * slot + 1] = '\0';
    if (using_da0659()) {
        field_put_double(a.x.txn_rate1 + 8 * slot, line.txn_rate1);
        field_put_double(a.x.txn_rate2 + 8 * slot, line.txn_rate2);
        a.x.txn_op1[2 * slot] = line.txn_op1[0];
        a.x.txn_op2[2 * slot] = line.txn_op2[0];
        field_put_double(a.x.rep_rate1 + 8 * slot, line.rep_rate1);
        field_put_double(a.x.rep_rate2 + 8 * slot, line.rep_rate2);
        a.x.rep_op1[2 * slot] = line.rep_op1[0];
        a.x.rep_op2[2 * slot] = line.rep_op2[0];
        a.x.txn_op1[2 * slot + 1] = a.x.txn_op2[2 * slot + 1] = a.x.rep_op1[2 * slot + 1] = a.x.rep_op2[2 * slot + 1] = '\0';
    }
    put_count(r.record_lines, sizeof r.record_lines, "%3d", slot - a.lay.first + 1);
    ++a.next;
    return true;
}

bool control_append(build_state& s, const char* journal) {
    append_state a;
    a.journal = journal;
    a.lay = page_layout();
    if (!read_page(journal, 0, &a.record, &a.x)) return false;
    // The count on page 0 is the position of the last ordinary line, with deleted lines before it
    // included, so the new lines start behind them all.
    a.next = std::atoi(std::string(field_text(a.record.journal_lines)).c_str()) + 1;
    double debit = 0, credit = 0;
    control_line line{};
    for (int f = ll_read(&s.list, 'F', 0, nullptr, &line); f; f = ll_read(&s.list, 'N', 0, nullptr, &line)) {
        if (!line_put(a, line, s.batch)) return false;
        if (line.base_amount > 0)
            debit += line.base_amount;
        else
            credit -= line.base_amount;
    }
    const int total = a.next - 1;
    put_count(a.record.journal_lines, sizeof a.record.journal_lines, "%4d", total);
    if (!rewrite_page(&a.record, &a.x)) return false;
    // Page 0 may itself be the page just rewritten, so it is read anew; changing an older copy
    // would take the new lines off again.
    nljrn_record head{};
    nljrn_x head_x{};
    if (!read_page(journal, 0, &head, &head_x)) return false;
    head.debit_total = pellround(head.debit_total + debit, s.decimals, 0);
    head.credit_total = pellround(head.credit_total + credit, s.decimals, 0);
    put_count(head.journal_lines, sizeof head.journal_lines, "%4d", total);
    return rewrite_page(&head, &head_x);
}

}  // namespace

// Fills by position, unlike the templates of the code mapping: "2?00" with code "5312" becomes
// "2300". A '?' behind the end of the code stays. The text is changed in place, over 16 characters
// at most.
void ie_code_fill_wild(char* control, const char* code) {
    const size_t code_len = code ? std::strlen(code) : 0;
    for (int i = 0; i < CODE_CHARS && control[i]; ++i)
        if (control[i] == '?' && static_cast<size_t>(i) < code_len) control[i] = code[i];
}

int ie_control_remove(const char* journal, int decimals) {
    const layout lay = page_layout();
    const std::vector<int> pages = journal_pages(journal);
    if (pages.empty()) return 0;
    double debit = 0, credit = 0;
    int total = -1;  // the journal's line count, once the last live line is met
    const bool projects = projects_in_use();
    // Goes from the last page and the last slot backwards, so the first live line met is the
    // journal's last one and fixes the line count.
    for (size_t i = pages.size(); i-- > 0;) {
        const int page = pages[i];
        nljrn_record r{};
        nljrn_x x{};
        if (!read_page(journal, page, &r, &x)) return 0;
        prjx_row codes{};
        if (projects) nl_jrn_ext_create(journal, page, &codes);
        int count = -1;
        for (int slot = lay.first + lay.lines - 1; slot >= lay.first; --slot) {
            const char type = control_type(x, slot);
            if (type != ' ' && type != '\0') {
                line_clear(r, x, slot, projects ? &codes : nullptr);
            } else if (live(r, slot)) {
                // The totals are added up afresh from the lines that stay, not reduced by those
                // that go.
                if (r.base_amount[slot] > 0)
                    debit += r.base_amount[slot];
                else
                    credit -= r.base_amount[slot];
                if (count < 0) count = slot - lay.first + 1;
            }
        }
        if (total < 0 && count > 0) {
            // With 20 lines a page, a last live line in the fifth place of page 1 gives 1 * 20 + 5
            // = 25. The factor is the place in the list of pages, which equals the page number
            // while the pages run without a gap.
            total = static_cast<int>(i) * lay.lines + count;
            put_count(r.record_lines, sizeof r.record_lines, "%3d", count);
        }
        // Page 0 stays even without a live line, with a count of 0, since it carries the journal's
        // totals. A later page stays if the last live line is on it or behind it.
        if (page == 0 || total >= 0) {
            if (page == 0) put_count(r.journal_lines, sizeof r.journal_lines, "%4d", total < 0 ? 0 : total);
            if (!rewrite_page(&r, &x)) return 0;
            if (projects && !nl_jrn_ext_get(&codes)) return 0;
        } else {
            // A page after the last live line goes with its extensions.
            const char* ext_key = FXExtKey(FileExtensionContext(NLJRN_FILE), &r);
            const std::string key = ext_key ? ext_key : page_key(journal, page);
            if (FileErasex(NLJRN_FILE, SLOT, -1, key.c_str(), 1) == 0 || errcode < 0) return 0;
            if (projects) {
                char pkey[RECORD_KEY_MAX] = {};
                std::snprintf(pkey, sizeof pkey, "%s", codes.journal_key);
                prjx_row gone{};
                // A projects row that is not found is no failure; one that is found but cannot be
                // erased is.
                if (prjx_read(&gone, 1, PRJX_SLOT, 'D', 1, pkey) && prjx_erase(PRJX_SLOT) == 0) return 0;
            }
        }
    }
    nljrn_record head{};
    nljrn_x head_x{};
    // Read again after the loop has rewritten page 0, so that the totals are set on the record
    // with its control lines already cleared.
    if (!read_page(journal, 0, &head, &head_x)) return 1;
    head.debit_total = pellround(debit, decimals, 0);
    head.credit_total = pellround(credit, decimals, 0);
    return rewrite_page(&head, &head_x) ? 1 : 0;
}

// Summarises all pages before it appends a line, so a line that fails leaves the journal unwritten
// here, and the new control lines are not summarised themselves. Failures are carried in ok
// instead of returning early, so that the list is destroyed on each path.
int ie_control_build(const char* journal, nl_valid_context* context, const char* year, const char* period,
                     int decimals, int batch) {
    build_state s;
    s.context = context;
    s.year = rtrim(year ? year : "");
    s.period = rtrim(period ? period : "");
    s.decimals = decimals;
    s.batch = batch;
    s.list.data_size = sizeof(control_line);
    s.list.dup_mode = 'U';
    s.list.key_count = 1;
    s.list.key_length[0] = KEY_CHARS;
    ll_create(&s.list);
    const layout lay = page_layout();
    bool ok = true;
    nljrn_record first{};
    nljrn_x first_x{};
    if (!read_page(journal, 0, &first, &first_x)) ok = false;
    for (const int page : ok ? journal_pages(journal) : std::vector<int>{}) {
        nljrn_record r{};
        nljrn_x x{};
        if (!read_page(journal, page, &r, &x)) {
            ok = false;
            break;
        }
        for (int slot = lay.first; ok && slot < lay.first + lay.lines; ++slot)
            if (live(r, slot)) ok = summarise(s, r, first_x, x, slot);
        if (!ok) break;
    }
    if (ok) ok = control_append(s, journal);
    ll_destroy(&s.list);
    return ok ? 1 : 0;
}

// Answers 1 also when the user declines and nothing is changed, so 1 does not prove that control
// lines were built. An answer of 0 means that a step or the commit failed. The question is left
// out in batch and where NLFORCEIEC is "YES".
int ie_control_confirm(const char* journal, nl_valid_context* context, const char* year, const char* period,
                       int batch) {
    app_context_scope app("nl", "system", 0);
    const int decimals = decimals_of_company();
    if (!batch && rtrim(syskey_value("NLFORCEIEC")) != "YES") {
        allowkey({4, KEY_F9, 0});
        const int key = poplist({fmsg("ie_f4_cont"), fmsg("ie_f9_cont")});
        // The allowed keys are reset before the answer is tested, so that declining does not leave
        // them restricted.
        allowkey({0});
        if (key != 4) return 1;
    }
    // Removal and rebuild stand or fall together.
    dbi_transaction tx;
    const int made = ie_control_remove(journal, decimals) && ie_control_build(journal, context, year, period, decimals, batch);
    if (!made) {
        tx.abort();
        return 0;
    }
    return tx.commit() >= 0 ? 1 : 0;
}
