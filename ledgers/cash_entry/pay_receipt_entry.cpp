// The cash-book payment and receipt entry: the start (parameters, access,
// settings), the batch screen and the items with their distribution.
#include "ledgers/cash_entry/pay_receipt_entry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "common/postings/cash_book/cash_book_tables.h"
#include "common/postings/cash_book/cash_distribution.h"
#include "common/postings/cash_book/cheque_numbers.h"
#include "common/ledgers/currencies/currencies.h"
#include "common/ledgers/intercompany/intercompany.h"
#include "common/ledgers/nominal_codes/nl_valid_context.h"
#include "common/ledgers/nominal_validation/nl_master_layout.h"
#include "common/ledgers/nominal_validation/nominal_validation.h"
#include "common/ledgers/vote_ledger/vote_check.h"
#include "common/ledgers/vote_ledger/vote_entry.h"
#include "common/ledgers/vat_register/register_closing.h"
#include "common/ledgers/vat_register/vat_registers.h"
#include "common/orders/browses/common_browses.h"
#include "extensions/ledgers.h"
#include "table_modules/project.h"
#include "tables/letters.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/access.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/keys.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/calendar.h"
#include "records/periods/ledger_periods.h"
#include "records/catalogue/effective_dates.h"
#include "records/catalogue/system_keys.h"
#include "records/services/close_all.h"
#include "records/services/record_services.h"
#include "records/services/using.h"

using namespace cb_layout;
using namespace cpe_layout;

namespace {

constexpr int KEY_F2 = 2, KEY_F3 = 3, KEY_F4 = 4, KEY_F5 = 5, KEY_F6 = 6;
constexpr int SLOT = 2;
constexpr int LIST_LINES = 8;
constexpr const char* VERSION = "5.243.1.3";

std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

std::string money(double value, int decimals) {
    char out[40];
    std::snprintf(out, sizeof out, "%.*f", decimals, std::isfinite(value) ? value : 0.0);
    return out;
}

// The audit table of batches, by path.
std::string audit_path() { return buildpath("CBFILESDD", "cbbataud.m"); }

// The user group's restriction row of the option: the row's flags, or
// all allowed when the group has none. False when restrict.m is missing.
bool restrictions(const char* option, restrict_row& row, bool& found) {
    const std::string path = buildpath("CEFILESDD", "restrict.m");
    found = false;
    if (path.empty() || !dbi_exists(path.c_str())) return false;
    const dbi_handle table(dbi_open(path.c_str(), 0, 0, 0));
    if (!table.ok()) return false;
    char group[16] = {};
    user_group_get(group);
    char key[64];
    std::snprintf(key, sizeof key, "%-4.4s%-2.2s%-20.20s", group, "cb", option);
    found = dbi_read(table.get(), DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0;
    return true;
}

bool refused(char flag) { return flag == 'N' || flag == 'n'; }

// Access to the option: the program ends after "no_restrict_file" or
// "option_restricted"; the other refusals are kept for later.
void check_access(cpe_run& run) {
    restrict_row row{};
    bool found = false;
    if (!restrictions(run.kind == 'P' ? "cb_payment" : "cb_receipts", row, found)) {
        fpopmsg("no_restrict_file");
        finish(1);
    }
    if (!found) return;
    if (refused(row.access)) {
        fpopmsg("option_restricted");
        finish(1);
    }
    run.maintain = !refused(row.maintain);
    run.remove = !refused(row.remove);
    run.post = !refused(row.post);
}

// The currency settings: CBCURRTYPE and BASECURR must be on file.
void check_currencies() {
    const std::string type(rtrim(syskey_get("CBCURRTYPE", "00")));
    if (!type.empty() && !curr_type_load(type.c_str())) {
        fpopmsg("curr_type_invalid", type);
        finish(1);
    }
    const std::string base(rtrim(syskey_basecurr()));
    if (!base.empty() && !curr_load(base.c_str())) {
        fpopmsg("base_curr_invalid", base);
        finish(1);
    }
}

void read_settings(cpe_run& run) {
    // Another run holding the nominal rows of batches for itself is posting
    // a batch whose rows this run could not write.
    const std::string rows = buildpath("CBFILESDD", "cbnlpt.m");
    {
        const dbi_handle probe(dbi_open(rows.c_str(), 0, 0, 0));
        if (probe.get() == FLOCKED) {
            fpopmsg("nldist_locked");
            finish(1);
        }
    }
    run.cbyear = std::string(rtrim(syskey_get("CBYEAR", "00")));
    run.cbperiod = std::string(rtrim(syskey_get("CBPERIOD", "00")));
    if (run.cbperiod.size() < 2) run.cbperiod.insert(0, 2 - run.cbperiod.size(), '0');
    const int d = syskey_localdec();
    run.decimals = d >= 0 && d <= 6 ? d : 2;
    check_currencies();
}

std::string batch_of(const cbbataud_row& b) { return text_of(b.batch, sizeof b.batch); }

// The bank account of a two-character bank code (CBBANK<code>), "" after
// the pop-up when there is none.
std::string bank_account_of(const char* code) {
    cbbank_row bank{};
    if (!cbbank_by_code(code, &bank)) return "";
    return text_of(bank.bank_account, sizeof bank.bank_account);
}

// The period of a date in the cash-book year: 0 when the date is not a
// date, -1 when outside the year's periods ("post_period_error").
bool date_in_period(const cpe_run& run, const char* date, const char* period) {
    const long day = valdat(date);
    if (day < 0) {
        fpopmsg("invalid_date");
        return false;
    }
    const int p = std::atoi(period);
    if (p < 1 || p > 13) {
        fpopmsg("invalid_post_per", period);
        return false;
    }
    int y = 0, m = 0, dd = 0;
    dayparts(day, y, m, dd);
    const int year = std::atoi(run.cbyear.c_str());
    const int current = std::atoi(run.cbperiod.c_str());
    // A batch is dated in the current cash-book year, in the current period
    // or a later one of it.
    if (y != (year < 100 ? fixyear(year) : year) || p < current) {
        fpopmsg("post_period_error", date, period);
        return false;
    }
    return true;
}

// The default effective date of a new batch on "default_eff_date": a date
// of the calendar's periods that the user's group may post to (CBPERS and
// the group), with the effective-date project also not before the last
// one of its document type ("001" payments, "002" receipts). The date in
// date; false when the clerk goes back.
bool effective_date(const cpe_run& run, const char* batch_date, char* date) {
    const app_context_scope app("cb", "pay_receipt_entry", 10);
    if (openform("default_eff_date") < 0) return true;
    if (!date[0]) field_set(date, 9, batch_date);
    char group[16] = {};
    user_group_get(group);
    const std::string range(rtrim(syskey_get(("CBPERS" + std::string(rtrim(group))).c_str(), "00")));
    const std::string cbyear = run.cbyear.size() >= 4 ? run.cbyear.substr(2, 2) : run.cbyear;
    const char* type = run.kind == 'P' ? "001" : "002";
    putfield("default_eff_date", "fnkey", fmsg("eff_date_fnkey"));
    bool accepted = false;
    for (;;) {
        usefield(1, "def_eff_date", 0, field_ref(date, 9));
        allowkey({KEY_F1, KEY_F9});
        const int key = get(1);
        allowkey({});
        if (key == KEY_F1) break;
        if (key != KEY_F9 && key != 0) continue;
        char period[8] = {}, year[8] = {};
        if (valdat(date) < 0 || !cal_period_of(date, period, year) || !year[0]) {
            fpopmsg("out_of_range", date);
            continue;
        }
        char shown[8];
        std::snprintf(shown, sizeof shown, "%4d", year_fix(std::atoi(year)));
        putfield("default_eff_date", "eff_year", shown, "eff_period", std::string(period).substr(0, 2));
        const std::string year2 = std::string(year).size() >= 4 ? std::string(year).substr(2, 2) : std::string(year);
        if (!effdate_validate(syskey_yes("NL_INSTAL", "00") != 0, range.c_str(), run.cbperiod.c_str(), cbyear.c_str(),
                              std::string(period).substr(0, 2).c_str(), year2.c_str()))
            continue;
        if (using_da0789() &&
            (!effdate_check_doc(date, batch_date, type, 1) || !effdate_check_order(date, type)))
            continue;
        accepted = true;
        break;
    }
    closform("default_eff_date");
    return accepted;
}

// The items of the batch a page of LIST_LINES at a time, from the one
// the clerk paged to (kept on a page that still has items).
void show_items(cpe_run& run) {
    const std::vector<cpe_item> items = cpe_items(batch_of(run.batch).c_str());
    const int count = static_cast<int>(items.size());
    if (run.list_first >= count) run.list_first = count == 0 ? 0 : (count - 1) / LIST_LINES * LIST_LINES;
    if (run.list_first < 0) run.list_first = 0;
    putfield("main", "items_head", fmsg("items_head"));
    putfield("main", "items_page",
             count > LIST_LINES ? fmsg("items_shown", run.list_first + 1, std::min(count, run.list_first + LIST_LINES), count)
                                : std::string());
    double total = 0;
    for (int i = 0; i < LIST_LINES; ++i) {
        std::string line;
        if (run.list_first + i < count) {
            const cbbatch_row& r = items[static_cast<size_t>(run.list_first + i)].row;
            char text[96];
            std::snprintf(text, sizeof text, "%-10.10s %-8.8s %-30.30s %15s %s", text_of(r.batch_key + 8, 10).c_str(),
                          cpe_item_text(r, ITEM_ACCOUNT, 9).c_str(), text_of(r.payee1, sizeof r.payee1).c_str(),
                          money(r.amount, run.decimals).c_str(), cpe_item_text(r, ITEM_CHEQUE, 11).c_str());
            line = text;
        }
        putarray("main", "item_line", i + 1, line);
    }
    for (const cpe_item& it : items) total += it.row.amount;
    putfield("main", "batch_count", std::to_string(items.size()), "batch_amount", money(total, run.decimals));
}

// The distribution lines of the item on "pay_form": F9 accepts them when
// every line is sound and they add up to the item's amount, F1 leaves
// them as they were. True when accepted.
// In a ledger of several companies (NLMULTI) the first segment of a code
// names its company. A line of another company than the bank's posts
// through the intercompany accounts of the two (nlintco.m); without them
// the nominal ledger cannot take the batch, so the line is refused here
// ("cant_interco"), not when the batch is posted.
bool intercompany_allowed(const cpe_run& run, int line, const char* code) {
    if (!syskey_yes("NLMULTI", "00")) return true;
    cbbank_row bank{};
    // A bank not on file is refused by the posting itself.
    if (!cbbank_by_code(text_of(run.batch.bank, 2).c_str(), &bank)) return true;
    char account[40];
    std::snprintf(account, sizeof account, "%-16.16s", text_of(bank.nominal_account, sizeof bank.nominal_account).c_str());
    char own[17] = {}, other[17] = {};
    intco_line_company(own, account, nullptr);
    intco_pair_entry pair{};
    if (intco_rounding_pair(nullptr, &pair, code, -1, own, "YES") == -1) return true;
    std::snprintf(account, sizeof account, "%-16.16s", code);
    intco_line_company(other, account, nullptr);
    fpopmsg("cant_interco", line, rtrim(other), rtrim(own));
    return false;
}

bool distribution(const cpe_run& run, cbbatch_row& row) {
    const app_context_scope app("cb", "pay_receipt_entry", 10);
    if (openform("pay_form") < 0) return false;
    char code[BATCH_LINES][17] = {}, vat[BATCH_LINES][4] = {}, gorv[BATCH_LINES][2] = {}, narrative[BATCH_LINES][22] = {};
    double amount[BATCH_LINES] = {};
    for (int i = 0; i < BATCH_LINES; ++i) {
        const cb_dist_line l = cb_dist_line_get(row, i);
        field_set(code[i], sizeof code[i], l.nlcode);
        field_set(vat[i], sizeof vat[i], l.vat_code);
        gorv[i][0] = l.gorv == ' ' ? '\0' : l.gorv;
        field_set(narrative[i], sizeof narrative[i], l.narrative);
        amount[i] = l.amount;
    }
    char format[16];
    std::snprintf(format, sizeof format, "N15.%d", run.decimals);
    putfield("pay_form", "page_head",
             fmsg("page_head", text_of(row.batch_key + 8, 10), money(row.amount, run.decimals)));
    putfield("pay_form", "fnkey", fmsg(syskey_yes("PR_INSTAL", "00") ? "dist_fnkey_pr" : "dist_fnkey"));
    bool accepted = false;
    int start = 1;
    for (;;) {
        int n = 1;
        for (int i = 0; i < BATCH_LINES; ++i) {
            usefield(n++, "nlcode", i + 1, code[i]);
            usefield(n++, "nl_amount", i + 1, &amount[i], format);
            usefield(n++, "vat_code", i + 1, vat[i]);
            usefield(n++, "gorv", i + 1, gorv[i]);
            usefield(n++, "narrative", i + 1, narrative[i]);
        }
        const bool projects = syskey_yes("PR_INSTAL", "00") != 0;
        if (projects) allowkey({KEY_F1, KEY_F6, KEY_F9});
        else allowkey({KEY_F1, KEY_F9});
        const int key = get(start);
        allowkey({});
        if (key == KEY_F1) break;
        if (key == KEY_F6 && projects) {
            // The line's project and expense, on the distribution's own
            // page; the lines come back as that page left them.
            int line = fieldnum > 0 ? (fieldnum - 1) / 5 + 1 : 1;
            for (int i = 0; i < BATCH_LINES; ++i) {
                cb_dist_line l{};
                field_set(l.nlcode, sizeof l.nlcode, code[i]);
                l.amount = amount[i];
                field_set(l.vat_code, sizeof l.vat_code, vat[i]);
                l.gorv = gorv[i][0] ? gorv[i][0] : ' ';
                field_set(l.narrative, sizeof l.narrative, narrative[i]);
                cb_dist_line_put(row, i, l);
            }
            prcb_row project{};
            double line_amount = 0;
            const std::string year = run.cbyear.size() >= 4 ? run.cbyear.substr(2, 2) : run.cbyear;
            cb_project_detail(&line, row, project, &line_amount, run.kind == 'P', year.c_str(), run.cbperiod.c_str(),
                              run.decimals);
            for (int i = 0; i < BATCH_LINES; ++i) {
                const cb_dist_line l = cb_dist_line_get(row, i);
                field_set(code[i], sizeof code[i], l.nlcode);
                amount[i] = l.amount;
                field_set(vat[i], sizeof vat[i], l.vat_code);
                gorv[i][0] = l.gorv == ' ' ? '\0' : l.gorv;
                gorv[i][1] = '\0';
                field_set(narrative[i], sizeof narrative[i], l.narrative);
            }
            openform("pay_form");
            start = (line - 1) * 5 + 1;
            continue;
        }
        if (key != KEY_F9) {
            start = fieldnum > 0 ? fieldnum : 1;
            continue;
        }
        // The checks of the lines, in their order; the cursor goes to the
        // first field in fault.
        int fault = 0;
        double total = 0;
        bool any = false;
        nl_valid_context context;
        nl_open_files(-1, &context, 0);
        nl_ctx_reset(&context, 0);
        for (int i = 0; i < BATCH_LINES && !fault; ++i) {
            const int first = i * 5 + 1;
            if (rtrim(code[i]).empty()) {
                if (std::fabs(amount[i]) > 0.0) {
                    fpopmsg("page_incomplete", i + 1);
                    fault = first;
                }
                continue;
            }
            any = true;
            char record[nl_layout::MAST_ROW];
            if (nl_validate_code(code[i], record, &context, nullptr) != 0) {
                fault = first;
            } else if (!intercompany_allowed(run, i + 1, code[i])) {
                fault = first;
            } else if (std::fabs(amount[i]) < 0.5 * std::pow(10.0, -run.decimals)) {
                fpopmsg("invalid_amount", i + 1);
                fault = first + 1;
            } else if (rtrim(vat[i]).empty()) {
                fpopmsg("vat_blank", i + 1);
                fault = first + 2;
            } else if (!cb_vat_code_exists(vat[i])) {
                fpopmsg("invalid_vat", vat[i]);
                fault = first + 2;
            } else if (gorv[i][0] != 'G' && gorv[i][0] != 'V') {
                fpopmsg("invalid_gorv");
                fault = first + 3;
            }
            total += amount[i];
        }
        nl_close_files(&context);
        if (fault) {
            start = fault;
            continue;
        }
        // A VAT line stands for the VAT of goods lines of its code.
        for (int i = 0; i < BATCH_LINES && !fault; ++i) {
            if (gorv[i][0] != 'V' || rtrim(code[i]).empty()) continue;
            bool goods = false;
            for (int j = 0; j < BATCH_LINES; ++j)
                if (gorv[j][0] == 'G' && std::strcmp(vat[j], vat[i]) == 0 && !rtrim(code[j]).empty()) goods = true;
            if (!goods) {
                fpopmsg("vat_has_g", vat[i]);
                fault = i * 5 + 4;
            }
        }
        if (fault) {
            start = fault;
            continue;
        }
        if (!any || std::fabs(total - row.amount) >= 0.5 * std::pow(10.0, -run.decimals)) {
            fpopmsg("unequal_totals", money(total, run.decimals), money(row.amount, run.decimals));
            start = 1;
            continue;
        }
        for (int i = 0; i < BATCH_LINES; ++i) {
            cb_dist_line l{};
            field_set(l.nlcode, sizeof l.nlcode, code[i]);
            l.amount = rtrim(code[i]).empty() ? 0.0 : amount[i];
            field_set(l.vat_code, sizeof l.vat_code, vat[i]);
            l.gorv = gorv[i][0] ? gorv[i][0] : ' ';
            field_set(l.narrative, sizeof l.narrative, narrative[i]);
            cb_dist_line_put(row, i, l);
        }
        accepted = true;
        break;
    }
    closform("pay_form");
    return accepted;
}

// Writes (fresh) or rewrites the item with its VAT register, in one
// transaction; a failed write is shown and nothing is kept.
bool store_item(cbbatch_row& row, const char* vat_register, bool fresh) {
    cbbatch_x x{};
    field_set(x.vat_register, vat_register);
    dbi_transaction store;
    FXMarkColumns(BATCH_FILE, BATCH_VAT_FILE);
    const int ok = fresh ? FileWritex(BATCH_FILE, SLOT, -1, &row, &x, 0, sizeof row, sizeof x)
                         : FileRewritex(BATCH_FILE, SLOT, -1, &row, &x, nullptr, sizeof row, sizeof x);
    if (!ok || store.commit() < 0) {
        fpopmsg(errcode == DUPLICATE ? "item_exists" : "item_not_written", text_of(row.batch_key + 8, 10), errcode);
        return false;
    }
    return true;
}

// The item's vote entry, where the vote ledger posts the items' own
// entries: the pop-up over the item's amount, then the check that the
// entry is there and makes the amount. False (the item is not saved)
// after the check's refusal.
bool vote_entry(const cpe_run& run, const cbbatch_row& row) {
    if (!cpe_vote_entries(run)) return true;
    const std::string key = cpe_vote_key(row);
    const std::string bank = text_of(run.batch.bank, sizeof run.batch.bank);
    vl_document d;
    field_set(d.reference, sizeof d.reference, text_of(row.batch_key + 8, 10).c_str());
    field_set(d.name, sizeof d.name, text_of(row.payee1, sizeof row.payee1).c_str());
    field_set(d.date, sizeof d.date, text_of(row.batch_date, sizeof row.batch_date).c_str());
    field_set(d.analysis[0], sizeof d.analysis[0], cpe_item_text(row, ITEM_ACCOUNT, 9).c_str());
    vl_entry_document(d);
    vl_vote_entry(cpe_vote_type(run), key.c_str(), "", bank.c_str(), row.amount);
    useform("item");
    return vl_vote_check(cpe_vote_type(run), bank.c_str(), key.c_str(), row.amount) != 0;
}

// The payer of a receipt is a customer of the sales ledger, the payee of
// a payment a supplier of the purchase ledger.
std::string account_table(char kind) {
    return kind == 'R' ? buildpath("SLFILESDD", "slcust.m") : buildpath("PLFILESDD", "plsupp.m");
}

// An account typed on an item: blank, or one of the ledger's, whose name
// is taken when the item has none yet. False after "acc_not_on_file".
bool account_check(char kind, const char* account, char* name, size_t name_size) {
    if (rtrim(account).empty()) return true;
    const dbi_handle table(dbi_open(account_table(kind).c_str(), 0, 0, 0));
    char key[32] = {};
    std::snprintf(key, sizeof key, "%s", account);
    char row[1400] = {};
    if (!table.ok() || dbi_read(table.get(), DBI_EQUAL, key, 1, 0, row, kind == 'R' ? 1302 : 919) < 0) {
        fpopmsg("acc_not_on_file", account);
        return false;
    }
    if (rtrim(name).empty()) field_set(name, name_size, rtrim(field_text(row + 20, 33)));
    return true;
}

// The browse of the ledger's accounts from the typed code; the chosen code
// is copied back.
void account_browse(char kind, char* account) {
    const dbi_handle table(dbi_open(account_table(kind).c_str(), 0, 0, 0));
    if (!table.ok()) return;
    char code[32] = {};
    field_set(code, sizeof code, account);
    char row[1400] = {};
    const bool chosen = kind == 'R' ? cust_browse(table.get(), code, "", 0, 0, "", 0, 0, 0, row) == 1
                                    : supp_browse_in(table.get(), code, "", 0, 0, "", 0, 0, row, 0) == 1;
    if (chosen) field_set(account, 9, rtrim(code));
}

// The item screen: a new item (reference typed) or one of the batch.
void item_entry(cpe_run& run, const char* typed_reference, bool fresh) {
    const std::string batch = batch_of(run.batch);
    cbbatch_row row{};
    char vat_register[4] = {};
    if (!fresh) {
        bool found = false;
        for (const cpe_item& it : cpe_items(batch.c_str()))
            if (text_of(it.row.batch_key + 8, 10) == typed_reference) {
                row = it.row;
                field_set(vat_register, sizeof vat_register, it.vat_register);
                found = true;
            }
        if (!found) {
            fpopmsg("item_not_found", typed_reference);
            return;
        }
        // The item is held while it is changed.
        char key[40] = {};
        std::memcpy(key, row.batch_key, sizeof row.batch_key);
        if (!cbbatch_read(&row, 1, SLOT, 'D', 1, key)) {
            fpopmsg(errcode == LOCKED ? "record_locked" : "record_in_use", typed_reference);
            return;
        }
    }
    if (openform("item") < 0) return;
    // The vote entries made while the item is entered: each is under the
    // payee it was made for, and only the one the item keeps may stay.
    const std::string kept_vote = fresh ? "" : cpe_vote_key(row);
    std::set<std::string> votes;
    char reference[11] = {}, account[9] = {}, names[6][31] = {}, date[9] = {}, currency[4] = {};
    double amount = row.amount;
    field_set(reference, sizeof reference, fresh ? typed_reference : text_of(row.batch_key + 8, 10).c_str());
    field_set(account, sizeof account, cpe_item_text(row, ITEM_ACCOUNT, 9).c_str());
    const char* payees[] = {row.payee1, row.payee2, row.payee3, row.payee4, row.payee5};
    for (int i = 0; i < 5; ++i) field_set(names[i], sizeof names[i], text_of(payees[i], 32).c_str());
    field_set(names[5], sizeof names[5], cpe_item_text(row, ITEM_NAME6, 32).c_str());
    field_set(date, sizeof date, fresh ? text_of(run.batch.batch_date, sizeof run.batch.batch_date).c_str()
                        : text_of(row.batch_date, sizeof row.batch_date).c_str());
    field_set(currency, sizeof currency, cpe_item_text(row, ITEM_CURRENCY, 4).c_str());
    char format[16];
    std::snprintf(format, sizeof format, "N15.%d", run.decimals);
    putfield("item", "fnkey", fmsg("item_fnkey"));
    if (using_da0370()) putfield("item", "vat_register_label", fmsg("vat_register_label"));
    int start = fresh ? 2 : 2;
    bool done = false;
    while (!done) {
        usefield(1, "reference", 0, reference);
        usefield(2, "account_no", 0, account);
        for (int i = 0; i < 6; ++i) usefield(3 + i, "name_line", i + 1, names[i]);
        usefield(9, "item_date", 0, date);
        usefield(10, "amount", 0, &amount, format);
        usefield(11, "currency", 0, currency);
        // VAT registers are kept with the VAT register project alone.
        if (using_da0370()) usefield(12, "vat_register", 0, vat_register);
        allowkey({KEY_F1, KEY_F2, KEY_F9});
        const int key = get(start);
        allowkey({});
        if (key == KEY_F1) break;
        if (key == KEY_F2 && fieldnum == 2) {
            account_browse(run.kind, account);
            openform("item");
            start = 2;
            continue;
        }
        if (key != KEY_F9) {
            start = fieldnum > 0 ? fieldnum : 1;
            continue;
        }
        if (!account_check(run.kind, account, names[0], sizeof names[0])) {
            start = 2;
            continue;
        }
        if (rtrim(names[0]).empty()) {
            fpopmsg(run.kind == 'P' ? "invalid_payee" : "invalid_payer");
            start = 3;
            continue;
        }
        if (valdat(date) < 0) {
            fpopmsg("invalid_date");
            start = 9;
            continue;
        }
        if (amount <= 0) {
            fpopmsg(amount < 0 ? "pos_amount" : "invalid_amount", 0);
            start = 10;
            continue;
        }
        if (amount >= 1e11) {
            fpopmsg("amt_too_large");
            start = 10;
            continue;
        }
        if (!rtrim(currency).empty() && !curr_load(currency)) {
            fpopmsg("currency_not_on_file", currency);
            start = 11;
            continue;
        }
        if (!rtrim(vat_register).empty() && !vatreg_allowed(vat_register, nullptr, 0, "")) {
            fpopmsg("invalid_vat_ledger", vat_register);
            start = 12;
            continue;
        }
        // The reference of a payment is its cheque number when it is one.
        if (fresh && run.kind == 'P' && !rtrim(reference).empty() && std::isdigit(static_cast<unsigned char>(reference[0]))) {
            long number = 0;
            if (!cb_cheque_number_valid(reference, &number) || !cb_cheque_dup_ok(reference, run.bank_account.c_str())) {
                start = 1;
                continue;
            }
        }
        if (fresh) {
            // "%-26.26s%6d": the vote ledger reads a batch by its first
            // eight characters and its bank by the account part.
            char key[40];
            std::snprintf(key, sizeof key, "%-8.8s%-10.10s%-8.8s%6d", batch.c_str(), reference,
                          run.bank_account.c_str(), 1);
            field_fill(row.batch_key, sizeof row.batch_key, key);
        }
        cpe_item_put(row, ITEM_ACCOUNT, 9, account);
        char* payee_fields[] = {row.payee1, row.payee2, row.payee3, row.payee4, row.payee5};
        for (int i = 0; i < 5; ++i) field_set(payee_fields[i], 32, names[i]);
        cpe_item_put(row, ITEM_NAME6, 32, names[5]);
        field_set(date, sizeof date, datconv(valdat(date)).c_str());
        field_fill(row.batch_date, sizeof row.batch_date, date);
        cpe_item_put(row, ITEM_CURRENCY, 4, currency);
        row.amount = amount;
        if (!distribution(run, row)) {
            start = 10;
            continue;
        }
        if (cpe_vote_entries(run)) votes.insert(cpe_vote_key(row));
        if (!vote_entry(run, row)) {
            start = 10;
            continue;
        }
        if (store_item(row, vat_register, fresh)) done = true;
        else if (fresh) break;
    }
    if (!fresh) cbbatch_unlock(SLOT);
    if (fresh && !done && row.batch_key[0]) {
        // The project codes a new item's lines were given go with it.
        prcb_row project{};
        char key[40] = {};
        std::memcpy(key, row.batch_key, sizeof row.batch_key);
        if (prcb_read(&project, 1, SLOT, 'D', 1, key) && !prcb_erase(SLOT)) fpopmsg("item_not_written", reference, errcode);
    }
    // An entry of a payee the item does not keep would be posted with the
    // batch all the same.
    const std::string stands = done ? cpe_vote_key(row) : kept_vote;
    if (!kept_vote.empty() && cpe_vote_entries(run)) votes.insert(kept_vote);
    for (const std::string& key : votes)
        if (key != stands)
            vl_delete_document(cpe_vote_type(run), key.c_str(), text_of(run.batch.bank, sizeof run.batch.bank).c_str());
    closform("item");
}

void delete_item(cpe_run& run, const char* reference) {
    if (!run.remove) {
        fpopmsg("deletion_restricted");
        return;
    }
    for (const cpe_item& it : cpe_items(batch_of(run.batch).c_str())) {
        if (text_of(it.row.batch_key + 8, 10) != reference) continue;
        if (!cpe_item_text(it.row, ITEM_CHEQUE, 11).empty()) {
            // A printed cheque keeps its item until the batch is posted.
            fpopmsg("no_delete_allowed", reference);
            return;
        }
        if (confirm(fmsg("item_delete", reference)) != -1) return;
        char key[40] = {};
        std::memcpy(key, it.row.batch_key, sizeof it.row.batch_key);
        cbbatch_row row{};
        dbi_transaction erase;
        if (!cbbatch_read(&row, 1, SLOT, 'D', 1, key) || !FileErasex(BATCH_FILE, SLOT, -1, key, -1)) {
            fpopmsg(errcode == LOCKED ? "record_locked" : "item_not_written", reference, errcode);
            cbbatch_unlock(SLOT);
            return;
        }
        // The item's vote entry goes with it, or the item stays.
        if (!vl_delete_document(cpe_vote_type(run), cpe_vote_key(it.row).c_str(),
                                text_of(run.batch.bank, sizeof run.batch.bank).c_str())) {
            cbbatch_unlock(SLOT);
            return;
        }
        if (erase.commit() < 0) {
            fpopmsg(errcode == LOCKED ? "record_locked" : "item_not_written", reference, errcode);
            cbbatch_unlock(SLOT);
        }
        return;
    }
    fpopmsg("item_not_found", reference);
}

// The items of the open batch: add, change and delete them, and post.
void items_loop(cpe_run& run) {
    for (;;) {
        show_items(run);
        putfield("main", "fnkey", fmsg("items_fnkey"));
        allowkey({KEY_F1, KEY_F3, KEY_F4, KEY_F5, KEY_F10, KEY_PGUP_KEY, KEY_PGDN_KEY});
        const int key = getkey();
        allowkey({});
        if (key == KEY_F1) return;
        if (key == KEY_PGDN_KEY || key == KEY_PGUP_KEY) {
            run.list_first += key == KEY_PGDN_KEY ? LIST_LINES : -LIST_LINES;
            continue;
        }
        if (key == KEY_F10) {
            if (!run.post) {
                fpopmsg("posting_restricted");
                continue;
            }
            if (cpe_post_batch(run)) return;
            continue;
        }
        if ((key == KEY_F3 || key == KEY_F4) && !run.maintain) {
            fpopmsg("maint_restricted");
            continue;
        }
        // The item's reference, on the item form's first field.
        if (openform("item") < 0) continue;
        char reference[11] = {};
        putfield("item", "fnkey", fmsg(key == KEY_F3 ? "item_addition" : key == KEY_F4 ? "item_change" : "item_remove"));
        usefield(1, "reference", 0, reference);
        allowkey({KEY_F1, KEY_F9});
        const int got = get(1);
        allowkey({});
        closform("item");
        if (got == KEY_F1 || rtrim(reference).empty()) continue;
        if (key == KEY_F3) {
            bool used = false;
            for (const cpe_item& it : cpe_items(batch_of(run.batch).c_str()))
                if (text_of(it.row.batch_key + 8, 10) == reference) used = true;
            if (used) {
                fpopmsg("item_exists", reference);
                continue;
            }
            item_entry(run, reference, true);
        } else if (key == KEY_F4) {
            item_entry(run, reference, false);
        } else {
            delete_item(run, reference);
        }
    }
}

// The batch: chosen or created on "main"; it is held for this run while
// it is entered. False when the clerk leaves the program.
bool batch_screen(cpe_run& run) {
    const std::string path = audit_path();
    const dbi_handle table(dbi_open(path.c_str(), 1, 0, 1));
    if (!table.ok()) {
        fpopmsg("batch_file_failed", errcode);
        return false;
    }
    char batch[9] = {};
    putfield("main", "get_type", fmsg(run.kind == 'P' ? "payment_type" : "receipt_type_msg"));
    for (;;) {
        for (const char* f : {"bank", "bank_account", "get_date", "period", "batch_count", "batch_amount", "items_head"})
            putfield("main", f, "");
        for (int i = 0; i < LIST_LINES; ++i) putarray("main", "item_line", i + 1, "");
        putfield("main", "items_page", "");
        putfield("main", "fnkey", fmsg("cheqrec_fnkey1"));
        usefield(1, "batch", 0, batch);
        allowkey({KEY_F1, KEY_F9});
        const int key = get(1);
        allowkey({});
        if (key == KEY_F1) return false;
        if (rtrim(batch).empty()) continue;
        if (!plain_file_name(rtrim(batch), 8)) {
            fpopmsg("invalid_batch", batch);
            continue;
        }
        cbbataud_row row{};
        // A batch another clerk enters is refused at once; the clerk may
        // ask for it again.
        char batch_key[32] = {};
        std::snprintf(batch_key, sizeof batch_key, "%-8.8s", batch);
        const int status = errcode = dbi_read(table.get(), DBI_EQUAL, batch_key, 1, 1, &row, sizeof row);
        if (status == LOCKED) {
            fpopmsg("batch_lock", batch);
            continue;
        }
        if (status < 0 && status != MISSING) {
            fpopmsg("batch_file_failed", status);
            continue;
        }
        bool fresh = status == MISSING;
        if (!fresh) {
            const char state = row.state;
            if (state == 'P') {
                fpopmsg("batch_number_used", batch);
                dbi_unlock(table.get(), 0);
                continue;
            }
            if (row.kind != run.kind) {
                fpopmsg(run.kind == 'R' ? "payment_batch" : "receipts_batch", batch);
                dbi_unlock(table.get(), 0);
                continue;
            }
            if (state == 'I') fpopmsg("post_crash", batch);
        } else {
            if (confirm(fmsg("batch_addition", batch)) != -1) continue;
            field_fill(row.batch, sizeof row.batch, batch);
            row.kind = run.kind;
            row.state = ' ';
            field_fill(row.period, sizeof row.period, run.cbperiod);
            field_fill(row.year, sizeof row.year, run.cbyear);
            field_fill(row.user_name, sizeof row.user_name, ch_getuser());
            gettime();
            field_fill(row.entry_date, sizeof row.entry_date, sysdate);
            field_fill(row.batch_date, sizeof row.batch_date, sysdate);
        }
        // The header: bank, date and period.
        char bank[3] = {}, date[9] = {}, period[3] = {};
        field_set(bank, sizeof bank, text_of(row.bank, sizeof row.bank).c_str());
        field_set(date, sizeof date, text_of(row.batch_date, sizeof row.batch_date).c_str());
        field_set(period, sizeof period, text_of(row.period, sizeof row.period).c_str());
        bool accepted = false;
        int start = 1;
        for (;;) {
            putfield("main", "fnkey", fmsg("cheqrec_fnkey2"));
            usefield(1, "bank", 0, bank);
            usefield(2, "get_date", 0, date);
            usefield(3, "period", 0, period);
            allowkey({KEY_F1, KEY_F9});
            const int k = get(start);
            allowkey({});
            if (k == KEY_F1) break;
            if (k != KEY_F9) {
                start = fieldnum > 0 ? fieldnum : 1;
                continue;
            }
            const std::string account = bank_account_of(bank);
            if (account.empty()) {
                start = 1;
                continue;
            }
            putfield("main", "bank_account", account);
            if (!date_in_period(run, date, period)) {
                start = 2;
                continue;
            }
            char effective[9] = {};
            field_set(effective, sizeof effective, text_of(row.eff_date, sizeof row.eff_date));
            if (fresh && !effective_date(run, datconv(valdat(date)).c_str(), effective)) {
                start = 1;
                continue;
            }
            field_fill(row.eff_date, sizeof row.eff_date, effective);
            run.bank_account = account;
            field_fill(row.bank, sizeof row.bank, bank);
            field_fill(row.batch_date, sizeof row.batch_date, datconv(valdat(date)));
            char p[3];
            std::snprintf(p, sizeof p, "%02d", std::atoi(period));
            field_fill(row.period, sizeof row.period, p);
            accepted = true;
            break;
        }
        if (!accepted) {
            dbi_unlock(table.get(), 0);
            continue;
        }
        const int write = fresh ? dbi_write(table.get(), &row, sizeof row, 0) : dbi_rewrt(table.get(), &row, sizeof row, 0);
        if (write < 0) {
            fpopmsg(write == DUPLICATE ? "batch_number_used" : "batch_file_failed", write == DUPLICATE ? batch : "", write);
            dbi_unlock(table.get(), 0);
            continue;
        }
        // Held again for the rest of its entry, so that a second clerk is
        // told the batch is in use.
        dbi_read(table.get(), DBI_EQUAL, batch_key, 1, 1, &row, sizeof row);
        run.batch = row;
        run.list_first = 0;
        items_loop(run);
        dbi_unlock(table.get(), 0);
        batch[0] = '\0';
    }
}

}  // namespace

const char* cpe_vote_type(const cpe_run& run) { return run.kind == 'P' ? "CP" : "CR"; }

std::string cpe_vote_key(const cbbatch_row& row) {
    // The vote ledger names the payee or payer of a cash-book document by
    // characters 15-22 of its key: the batch and the reference's first six
    // come before the account, the rest of the reference after it.
    return std::string(row.batch_key, 14) + cpe_item_text(row, ITEM_ACCOUNT, 8).append(8, ' ').substr(0, 8) +
           std::string(row.batch_key + 14, 4);
}

bool cpe_vote_entries(const cpe_run& run) {
    if (syskey_yes("VL_INSTAL", "00") == 0) return false;
    if (std::string(rtrim(syskey_get("VLDETAIL", "00"))) == "ENHANCED") return false;
    const std::string key = "VLBANK" + text_of(run.batch.bank, sizeof run.batch.bank);
    return syskey_exists(key.c_str()) != 0;
}

std::vector<cpe_item> cpe_items(const char* batch) {
    std::vector<cpe_item> items;
    const dbi_handle table(dbi_open(buildpath("CBFILESDD", "cbbatch.m").c_str(), 0, 0, 0));
    if (!table.ok()) return items;
    char key[40] = {};
    std::snprintf(key, sizeof key, "%-8.8s", batch);
    const int kept = errcode;
    dbi_read(table.get(), DBI_EQUAL, key, 1, 0, nullptr, 0);
    cbbatch_row row{};
    char found[64] = {};
    while (dbi_read(table.get(), DBI_NEXT, found, 1, 0, &row, sizeof row) >= 0 &&
           std::memcmp(row.batch_key, key, 8) == 0) {
        cpe_item item;
        item.row = row;
        cbbatch_x x{};
        char k[40] = {};
        std::memcpy(k, row.batch_key, sizeof row.batch_key);
        cbbatch_row again{};
        FXMarkColumns(BATCH_FILE, BATCH_VAT_FILE);
        if (FileReadx(BATCH_FILE, 3, -1, 'D', 1, k, 0, &again, &x, 0, sizeof again, sizeof x))
            field_set(item.vat_register, sizeof item.vat_register, text_of(x.vat_register, 4).c_str());
        items.push_back(item);
    }
    errcode = kept;
    return items;
}

std::string cpe_item_text(const cbbatch_row& row, int offset, int width) {
    return text_of(reinterpret_cast<const char*>(&row) + offset, width);
}

void cpe_item_put(cbbatch_row& row, int offset, int width, const std::string& text) {
    field_set(reinterpret_cast<char*>(&row) + offset, width, text);
}

double cpe_item_lines_total(const cbbatch_row& row) {
    double total = 0;
    for (int i = 0; i < BATCH_LINES; ++i) {
        const cb_dist_line l = cb_dist_line_get(row, i);
        if (*l.nlcode) total += l.amount;
    }
    return total;
}

int cb_batch_vat_closed(const char* batch, int handle) {
    (void)handle;  // the rows are read with their registers by cpe_items
    for (const cpe_item& it : cpe_items(batch)) {
        if (rtrim(it.vat_register).empty()) continue;
        const std::string date = text_of(it.row.batch_date, sizeof it.row.batch_date);
        if (vat_register_closed(it.vat_register, date.c_str()) == -1) return -1;
    }
    return 0;
}

int pay_receipt_entry(program_params params) {
    cpe_run run;
    const std::string kind = params[0];
    run.combined = using_da0382() && std::string(params[2]) == "COMBINED";
    setapp("cb", "pay_receipt_entry", 10);
    if (kind != "P" && kind != "R") {
        fpopmsg("param_invalid", kind);
        finish(1);
    }
    run.kind = kind[0];
    blkscn();
    for (const char* t : {"pr_exp_rev", "pr_project", "nl_short_code", "nl_post_code"}) AddSecTables(t, 0, 0, 0);
    check_access(run);
    read_settings(run);
    openform("main");
    header(fmsg(run.kind == 'P' ? "payment_entry_head" : "receipt_entry_head"), VERSION);
    while (batch_screen(run)) {
    }
    DeleteSecTables();
    closeall_forms();
    close_all_tables();
    if (run.combined) return 0;
    finish(0);
}
