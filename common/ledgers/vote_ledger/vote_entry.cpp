/*
 * Runs the pop-up in which a clerk spreads a document's amount over up to ten vote codes. One
 * entry at a time lives in a single file-wide state, and the calls have a fixed order:
 * vl_entry_begin resets it, vl_entry_setup opens the tables, vl_batch_read locks the document's
 * row or creates it, vl_entry_lines runs the screen, and vl_entry_close closes the tables. Screen
 * text is kept apart from the row; F9 checks it, copies it into the row and writes the row to the
 * table. Leaving without F9 keeps an older row as it was and erases one made by this pop-up.
 */
#include "common/ledgers/vote_ledger/vote_entry.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/ledgers/nominal_validation/nl_master_layout.h"
#include "common/ledgers/nominal_validation/nominal_browses.h"
#include "common/ledgers/ledger_services/vote_settings.h"
#include "common/ledgers/vote_ledger/vote_batch.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/calendar.h"
#include "records/catalogue/catalogue.h"
#include "records/services/record_services.h"

namespace {

// The fields of the line screen, by number.
constexpr int kDateField = 1;
// The three analysis fields take 2 to 4, the ten amounts 5 to 14 and the ten codes 15 to 24. A
// line's field is the first number plus its index from 0, so these ranges must move together when
// VL_LINES changes.
constexpr int kFirstAnalysis = 2;
constexpr int kFirstAmount = 5;
constexpr int kFirstCode = 15;
constexpr int kFields = 24;

struct entry_state {
    // Handed over by the caller.
    std::string type, key, code, bank;
    double amount = 0;
    vl_document document;
    // The set-up.
    int batch = -1;
    // The handle of nlcode.m, where vote codes are looked up; -1 while it is closed.
    int codes = -1;
    int stvaldec = 2;
    int lastperiod = 12;
    std::string vldir;
    // The row and the screen.
    vlbatch_row row{};
    // Set once vl_batch_create has written the row and read it back. It decides whether leaving
    // the pop-up erases the row.
    bool created = false;
    // True between a successful vl_batch_read and the end of vl_entry_lines, which refuses to
    // start without it.
    bool have_row = false;
    char date[10] = "";
    char analysis[3][11] = {};
    char amounts[VL_LINES][24] = {};
    // Sixteen characters and the terminator, one less than the row keeps for a code.
    char codes_text[VL_LINES][VL_CODE_WIDTH] = {};
};

entry_state state;

std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// A key that is missing and a key that is empty can give the same text; found tells them apart
// where that matters.
std::string key_text(int sysdir, const char* name, bool* found = nullptr) {
    char value[32] = "";
    const int status = t_rdsys(sysdir, name, value, 0, 1);
    if (found) *found = status >= 0;
    return value;
}

// The display format of amounts: "%20.<STVALDEC>f".
std::string amount_text(double v) {
    // Zero is shown as a blank field. With two decimals, 1234.5 is printed to 20 places as 1234.50
    // and then trimmed.
    if (v == 0) return "";
    char format[16], text[48];
    std::snprintf(format, sizeof format, "%%20.%df", state.stvaldec);
    std::snprintf(text, sizeof text, format, v);
    return std::string(trim(text));
}

// The description of a vote code, false when the code is not on file.
bool code_description(const std::string& code, std::string* description) {
    // On false the description is left untouched, so a caller showing it has to blank the old one
    // itself.
    if (state.codes < 0 || code.empty()) return false;
    char key[32];
    // The key is the code in ten places and the number 1 in four, 14 characters in all. The first
    // ten characters of a longer code are the ones looked up.
    std::snprintf(key, sizeof key, "%-10.10s%4d", code.c_str(), 1);
    char row[nl_layout::SHORT_ROW] = {};
    if (ARead(state.codes, DBI_EQUAL, key, 1, 0, row, sizeof row) < 0) return false;
    if (description)
        *description = text_of(row + nl_layout::SHORT_DESCRIPTION, nl_layout::SHORT_DESCRIPTION_WIDTH);
    return true;
}

// The start date (day number) of period n of the vote ledger's year; 0
// when it has none.
long period_start(int sysdir, int n) {
    char date[16] = "";
    // The dates come from the module calendar when intphase_check says so, else from the vote
    // ledger's own keys: period 3 is read from PERDATE03.
    if (intphase_check()) {
        char period[16];
        std::snprintf(period, sizeof period, "%02d", n % 100);
        cal_module_period_start(period, date, "NL");
    } else {
        char name[24];
        std::snprintf(name, sizeof name, "PERDATE%02d", n % 100);
        std::snprintf(date, sizeof date, "%s", key_text(sysdir, name).c_str());
    }
    return datchk(date);
}

// The year of a date replaced by that of another; negative where the day
// does not exist in that year (29 February).
long with_year_of(long day, long other) {
    if (day <= 0 || other <= 0) return 0;
    int y = 0, m = 0, d = 0, other_year = 0, om = 0, od = 0;
    if (!dayparts(day, y, m, d) || !dayparts(other, other_year, om, od)) return 0;
    return daynum(other_year, m, d);
}

void binding() {
    // The buffers handed over belong to the file's state and not to this function, so they are
    // still there when get reads the fields. Screen lines count from 1 while the row's lines count
    // from 0, hence i + 1 beside the index i.
    usefield(1, "vldate", 0, state.date);
    for (int i = 0; i < 3; ++i) usefield(kFirstAnalysis + i, "analysis" + std::to_string(i + 1), 0, state.analysis[i]);
    char format[16];
    std::snprintf(format, sizeof format, "N20.%d", state.stvaldec);
    for (int i = 0; i < VL_LINES; ++i) usefield(kFirstAmount + i, "vlamt", i + 1, state.amounts[i], format);
    for (int i = 0; i < VL_LINES; ++i) usefield(kFirstCode + i, "vlcode", i + 1, state.codes_text[i]);
}

// The row's fields onto the screen's variables.
void row_to_screen() {
    field_set(state.date, text_of(state.row.tran_date, sizeof state.row.tran_date));
    const char* analysis[3] = {state.row.analysis1, state.row.analysis2, state.row.analysis3};
    for (int i = 0; i < 3; ++i) field_set(state.analysis[i], text_of(analysis[i], 11));
    for (int i = 0; i < VL_LINES; ++i) {
        field_set(state.amounts[i], amount_text(vb_amount(state.row, i)));
        field_set(state.codes_text[i], text_of(vb_code(state.row, i), VL_CODE_WIDTH));
    }
}

// The checks of F9 in their order; the field the read restarts at, or 0
// when every check passed (the row then holds the screen's values).
int accept_checks() {
    // The row is changed while the checks run, so after a refusal it can hold some of the new
    // values. That stays in memory: vl_entry_lines writes the row to the table only after a result
    // of 0. Field numbers begin at 1, which leaves 0 free to mean passed.
    const long day = datchk(state.date);
    if (day > today()) {
        fpopmsg("invalid_vldate", state.date);
        return kDateField;
    }
    // vl_entry_period shows its own message and puts the period and year flag into the row, so a
    // refused date needs nothing more here than the field to return to.
    if (vl_entry_period(state.date) != 0) return kDateField;
    double sum = 0;
    for (int i = 0; i < VL_LINES; ++i) {
        const std::string code(rtrim(state.codes_text[i]));
        if (code.empty()) {
            // A line without a code keeps nothing.
            state.amounts[i][0] = '\0';
            vb_put_amount(state.row, i, 0);
            field_set(vb_code(state.row, i), VL_CODE_WIDTH + 1, "");
            field_set(vb_desc(state.row, i), VL_DESC_WIDTH + 1, "");
            putarray("main", "vldesc", i + 1, "");
            continue;
        }
        std::string description;
        if (!code_description(code, &description)) {
            fpopmsg("invalid_short_code", code);
            return kFirstCode + i;
        }
        field_set(vb_desc(state.row, i), VL_DESC_WIDTH + 1, description);
        putarray("main", "vldesc", i + 1, description);
        double amount = 0;
        if (numchk(state.amounts[i], state.stvaldec, &amount) != 0) {
            fpopmsg("invalid_amount", state.amounts[i]);
            return kFirstAmount + i;
        }
        // Code and amount enter the row together, after both have been found good, and the amount
        // then counts towards the sum. Lines without a code were emptied above and add nothing.
        field_set(vb_code(state.row, i), VL_CODE_WIDTH + 1, code);
        vb_put_amount(state.row, i, amount);
        sum += amount;
    }
    // Equal at the decimals of the screen: 60.10 and 39.90 make 100.00.
    if (pellround(sum - state.row.control_total, state.stvaldec) != 0) {
        char format[16], text[48];
        std::snprintf(format, sizeof format, "%%20.%df", state.stvaldec);
        std::snprintf(text, sizeof text, format, sum);
        fpopmsg("total_err", std::string(trim(text)));
        return kFirstAnalysis;
    }
    field_set(state.row.tran_date, state.date);
    char* analysis[3] = {state.row.analysis1, state.row.analysis2, state.row.analysis3};
    for (int i = 0; i < 3; ++i) field_set(analysis[i], 11, rtrim(state.analysis[i]));
    return 0;
}

}  // namespace

void vl_entry_begin(const char* ledger_type, const char* key, const char* code, const char* bank, double amount) {
    // The document the caller set for this pop-up stays.
    const vl_document document = state.document;
    // Handles from an earlier entry are overwritten without being closed, so vl_entry_close has to
    // come before the next begin.
    state = entry_state{};
    state.document = document;
    // The cuts to 2 and 40 characters are the widths vb_key uses, and a null argument becomes
    // empty text.
    state.type = std::string(ledger_type ? ledger_type : "").substr(0, 2);
    state.key = std::string(key ? key : "").substr(0, 40);
    state.code = std::string(code ? code : "").substr(0, 16);
    state.bank = std::string(bank ? bank : "").substr(0, 2);
    state.amount = amount;
}

// Has to be called before vl_batch_read, which uses these details when it creates a row. They
// outlast vl_entry_begin and so also serve later entries until they are replaced.
void vl_entry_document(const vl_document& document) { state.document = document; }

bool vl_entry_setup() {
    bool found = false;
    const std::string installed = key_text(-1, "VL_INSTAL", &found);
    if (!found || installed == "NO") return false;
    key_text(-1, ("VLBANK" + state.bank).c_str(), &found);
    if (!found) return false;
    // A code given by the caller wins over VLDEFAULT. The default is cut to ten characters, the
    // width of the code in the key of nlcode.m.
    if (state.code.empty()) state.code = key_text(-1, "VLDEFAULT").substr(0, 10);
    state.vldir = buildpath("VLFILESDD", "");
    if (state.vldir.empty()) return false;
    state.batch = vb_open();
    if (state.batch < 0) return false;
    // The vote ledger's table of earlier-period postings is made here when
    // it is missing (its definition makes it on open).
    {
        dbi_handle prat;
        AOpen((state.vldir + "nlprAt").c_str(), nullptr, 2, prat.out(), 1, 0);
    }
    const dbi_handle keys(vl_sysdir_open(0));
    const std::string decimals = key_text(keys.get(), "STVALDEC", &found);
    state.stvaldec = found && !decimals.empty() ? std::atoi(decimals.c_str()) : 2;
    // The value goes into printf formats and into the rounding of totals, so anything outside 0 to
    // 6 falls back to 2: a key of 9 gives two decimals.
    if (state.stvaldec < 0 || state.stvaldec > 6) state.stvaldec = 2;
    const std::string last = key_text(keys.get(), "LASTPERIOD", &found);
    state.lastperiod = found ? std::atoi(last.c_str()) : 12;
    // A key that is present but empty reads as 0 and so also becomes 12.
    if (state.lastperiod < 1 || state.lastperiod > 18) state.lastperiod = 12;
    AOpen((state.vldir + "nlcode.m").c_str(), nullptr, 0, &state.codes, 0, 0);
    if (state.codes < 0) {
        // The entry's tables are kept in its state across calls; without
        // the codes there is no entry to keep the batch for.
        dbi_close(state.batch, 0);
        state.batch = -1;
        return false;
    }
    // Selected last, when nothing can fail any more.
    setapp("vl", "vote_entry", 5);
    return true;
}

void vl_batch_fill_sales() {
    // The customer's number stands in characters 7-14 of the key.
    field_set(state.row.account, state.key.size() > 6 ? state.key.substr(6, 8) : "");
}

void vl_batch_fill_purchase() {
    // The supplier's number stands in the same characters 7-14, where a refused check takes it
    // from too. A shorter key gives an empty account.
    field_set(state.row.account, state.key.size() > 6 ? state.key.substr(6, 8) : "");
}

void vl_batch_fill_cashbook() {
    // The payee or payer: characters 15-22, where a refused check names
    // them too.
    field_set(state.row.account, state.key.size() > 14 ? state.key.substr(14, 8) : "");
}

// Makes a row that balances from the start: the whole amount stands on the first line under the
// entry's code, and the control total is the same amount. The clerk can accept it at once or
// divide it over more lines.
int vl_batch_create() {
    vlbatch_row& r = state.row;
    r = vlbatch_row{};
    field_set(r.vb_key, vb_key(state.type.c_str(), state.key.c_str()));
    field_set(r.status, "N");
    field_set(r.entry_date, datconv(today()));
    field_set(vb_code(r, 0), VL_CODE_WIDTH + 1, state.code);
    switch (state.type.empty() ? ' ' : state.type[0]) {
    case 'S': vl_batch_fill_sales(); break;
    case 'P': vl_batch_fill_purchase(); break;
    case 'C': vl_batch_fill_cashbook(); break;
    default: break;
    }
    const vl_document& d = state.document;
    field_set(r.reference, d.reference);
    field_set(r.name, d.name);
    field_set(r.tran_date, d.date[0] ? std::string(d.date) : datconv(today()));
    // A rate of 0 means none was given and becomes 1.
    r.rate = d.rate == 0 ? 1 : d.rate;
    if (state.type[0] == 'C') {
        // The cash book works in the base currency.
        r.rate = 1;
        field_set(r.currency, "");
    } else {
        field_set(r.currency, d.currency);
    }
    field_set(r.analysis2, d.analysis[1]);
    field_set(r.analysis3, d.analysis[2]);
    // Taken from the account, so the fill by ledger type above has to run first.
    field_set(r.analysis1, text_of(r.account, sizeof r.account));
    r.control_total = state.amount;
    vb_put_amount(r, 0, state.amount);
    if (AWrite(state.batch, &r, sizeof r, 1) < 0) return errcode;
    char key[VL_KEY_LENGTH + 8];
    std::snprintf(key, sizeof key, "%s", vb_key(state.type.c_str(), state.key.c_str()).c_str());
    // The new row is read back by its key so that it is the current row when vl_entry_lines later
    // rewrites it.
    if (ARead(state.batch, DBI_EQUAL, key, 1, 1, &r, sizeof r) < 0) return errcode;
    state.created = true;
    return 0;
}

int vl_batch_read() {
    char key[VL_KEY_LENGTH + 8];
    std::snprintf(key, sizeof key, "%s", vb_key(state.type.c_str(), state.key.c_str()).c_str());
    row_lock_policy policy;
    policy.popup = "vote_row_locked";
    policy.popup_text = key;
    policy.give_up = [&key] { printlog(fmsg("vote_row_locked", rtrim(key))); };
    const int status = wait_for_row_lock(state.batch, DBI_EQUAL, key, 1, &state.row, sizeof state.row, policy);
    state.created = false;
    // A row is created only when the read says there is none. A lock wait given up or any other
    // failure goes back to the caller, so no second row is tried for a document that may have one.
    if (status == MISSING) {
        if (vl_batch_create() != 0) return errcode < 0 ? errcode : DBI_ERROR;
    } else if (status < 0) {
        return status;
    }
    state.have_row = true;
    // The document's present amount replaces the stored total. If the row was made for 100.00 and
    // the document now stands at 120.00, the lines must add up to 120.00 before F9 is accepted,
    // and vl_vote_narrative later compares this same total with the document.
    state.row.control_total = state.amount;
    return 0;
}

// Finds the period of a date from the period starts and stores it in the row with a year flag, LY
// for last year or NY for next year, which the posting of the document reads. Without a period it
// blanks the field, shows invalid_period, sets fnkey to 0 and returns -1. It writes to the shared
// row, so the entry's row should be loaded first.
int vl_entry_period(const char* date) {
    const dbi_handle keys(vl_sysdir_open(0));
    const long d = datchk(date ? date : "");
    const int last = state.lastperiod + 1;
    int period = 0;
    char year_flag[4] = "";
    long last_end = 0;
    bool stopped_at_one = false;
    long first_end = 0;
    auto pass = [&](bool last_year_rule, bool replace_year) {
        for (int n = 1; n <= last; ++n) {
            long e = period_start(keys.get(), n);
            // A period without a start date is passed over, and the next one that has a date
            // decides.
            if (e <= 0) continue;
            if (replace_year) e = with_year_of(e, d);
            if (n == 1) first_end = e;
            last_end = e;
            if (e > d) {
                if (n == 1) {
                    // The date lies before the year's first period. The second pass may still find
                    // a period for it, but the flag LY comes from the first pass alone.
                    stopped_at_one = true;
                    if (last_year_rule) std::snprintf(year_flag, sizeof year_flag, "LY");
                    return;
                }
                if (n != last) period = n - 1;
                return;
            }
            if (e == d && n != last) {
                period = n;
                return;
            }
        }
    };
    if (d > 0) {
        pass(true, false);
        if (period == 0 && !stopped_at_one && d >= last_end) std::snprintf(year_flag, sizeof year_flag, "NY");
        const bool after = period == 0 && !stopped_at_one && d - last_end < 366;
        const bool before = stopped_at_one && first_end - d < 366;
        // A date less than 366 days outside the year is tried again with the starts moved into its
        // own year. With period 1 starting on 1 January 2024 and monthly periods, 15 March 2023 is
        // 292 days early: the first pass sets LY, and the second stops at 1 April 2023 and gives
        // period 3.
        if (period == 0 && (after || before)) pass(false, true);
    }
    field_set(state.row.year_flag, year_flag);
    if (period == 0) {
        field_set(state.row.period, "");
        fpopmsg("invalid_period", date ? date : "");
        fnkey = 0;
        return -1;
    }
    char text[8];
    std::snprintf(text, sizeof text, "%02d", period);
    field_set(state.row.period, text);
    return 0;
}

void vl_entry_show_desc() {
    for (int i = 0; i < VL_LINES; ++i) {
        // Blanked first, so a code that is not on file does not keep the description shown before.
        putarray("main", "vldesc", i + 1, "");
        std::string description;
        const std::string code(rtrim(state.codes_text[i]));
        if (code_description(code, &description)) putarray("main", "vldesc", i + 1, description);
    }
}

// Shows the row and reads keys until the clerk leaves with key 1 or an F9 passes its checks. Key 2
// browses the codes, and other keys go on reading at the current field. The final key is both
// returned and left in fnkey, where vl_vote_entry picks it up.
int vl_entry_lines() {
    if (!state.have_row) return 1;
    if (openform("main") < 0) return 1;
    row_to_screen();
    binding();
    vl_entry_show_desc();
    putfield("main", "fnkey", fmsg("F129"));
    int start = kDateField;
    int key = 0;
    for (;;) {
        binding();
        key = get(start);
        if (key == 1) break;
        if (key == 2) {
            const int at = fieldnum;
            if (at < kFirstCode || at >= kFirstCode + VL_LINES) {
                fpopmsg("no_browse_on_field");
            } else {
                const int line = at - kFirstCode;
                char row[nl_layout::SHORT_ROW] = {};
                // The browse is handed the code already typed, and the same buffer brings back the
                // chosen one when the answer is 9.
                std::snprintf(row, sizeof row, "%-10.10s", state.codes_text[line]);
                fkeys(fmsg("short_codes"));
                if (short_code_browse(state.codes, row) == 9) {
                    field_set(state.codes_text[line], text_of(row, nl_layout::SHORT_CODE_WIDTH));
                    vl_entry_show_desc();
                }
            }
            start = at;
            continue;
        }
        if (key != 9) {
            start = fieldnum > 0 ? fieldnum : kDateField;
            continue;
        }
        const int restart = accept_checks();
        if (restart == 0) break;
        // The refused F9 is cleared before reading goes on at the field that failed.
        fnkey = 0;
        start = restart;
    }
    if (key == 9) {
        if (ARewrite(state.batch, &state.row, sizeof state.row, 1) < 0) {
            fpopmsg("vote_write_failed", errcode);
            // Turning the key into 1 sends a failed write through the branch below, so a row made
            // by this pop-up is erased and the caller does not see an accepted entry. The two
            // tests must therefore stay separate and in this order.
            key = 1;
        }
        dbi_unlock(state.batch, 0);
    }
    if (key != 9) {
        // A row made by this pop-up goes with it; an older row stays.
        if (state.created) {
            char k[VL_KEY_LENGTH + 8];
            std::snprintf(k, sizeof k, "%s", vb_key(state.type.c_str(), state.key.c_str()).c_str());
            // AErase takes no key, so the row is first read again to make it the current one; its
            // contents are not needed, hence the null buffer.
            if (ARead(state.batch, DBI_EQUAL, k, 1, 1, nullptr, 0) >= 0) AErase(state.batch);
        }
        dbi_unlock(state.batch, 0);
    }
    closform("main");
    // Another round needs a new vl_batch_read, because the row's lock has been given up.
    state.have_row = false;
    fnkey = key;
    return key;
}

// The entry's tables stay open in its state from vl_entry_setup to here.
void vl_entry_close() {
    if (state.batch >= 0) dbi_close(state.batch, 0);
    if (state.codes >= 0) dbi_close(state.codes, 0);
    // With both handles back at -1, a second call closes nothing.
    state.batch = state.codes = -1;
}
