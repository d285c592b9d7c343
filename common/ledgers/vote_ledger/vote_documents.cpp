#include "common/ledgers/vote_ledger/vote_documents.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/ledgers/ledger_services/vote_settings.h"
#include "common/ledgers/nominal_posting/nominal_posting.h"
#include "common/ledgers/posting_file/posting_file.h"
#include "common/ledgers/vote_ledger/vote_batch.h"
#include "common/ledgers/vote_ledger/vote_posting.h"
#include "platform/base/dates.h"
#include "platform/base/files.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "platform/screen/appctx.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/system_keys.h"

namespace {

// What follows from the ledger type of the document.
struct ledger_rules {
    const char* type;
    const char* origin;
    double sign;
    const char* batch_text;
    const char* bank_text;
    const char* currency_type_key;
};

constexpr ledger_rules kLedgers[] = {
    {"SR", "SC", -1, "sl_narrative", "sl_cash", "SLCURRTYPE"},
    {"SP", "SC", +1, "sl_narrative", "sl_cash", "PLCURRTYPE"},
    {"PP", "PC", +1, "pl_narrative", "pl_cash", "PLCURRTYPE"},
    {"CR", "CB", -1, "cb_narrative", "cb_cash", "SLCURRTYPE"},
    {"CP", "CB", +1, "cb_narrative", "cb_cash", "PLCURRTYPE"},
};

const ledger_rules* rules_of(const std::string& type) {
    for (const auto& r : kLedgers)
        if (type == r.type) return &r;
    return nullptr;
}

std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// The first 20 characters of a message's text.
std::string narrative(const char* key) { return fmsg(key).substr(0, 20); }

// One posting of a document.
struct document_post {
    std::string type;
    std::string reference;
    std::string company;
    const ledger_rules* rules = nullptr;
    char bank[17] = "";
    char currency_type[3] = "";
    int vl_period = 0;
    dbi_handle batch;
    // The document's unposted rows by currency, period and key.
    std::map<std::string, std::string> rows;
    int posted = 0;
};

// The vote ledger installed with a bank for the company,
// and vlbatch.m open. false: nothing to do.
bool vl_post_open(document_post& d) {
    d.rules = rules_of(d.type);
    if (!d.rules) return false;
    char value[32] = "";
    if (t_rdsys(-1, "VL_INSTAL", value, 0, 1) < 0 || std::strcmp(value, "NO") == 0) return false;
    const std::string bank_key = "VLBANK" + d.company;
    if (t_rdsys(-1, bank_key.c_str(), value, 0, 0) < 0) return false;
    std::snprintf(d.bank, sizeof d.bank, "%-16.16s", value);
    char type[32] = "";
    t_rdsys(-1, d.rules->currency_type_key, type, 0, 1);
    std::snprintf(d.currency_type, sizeof d.currency_type, "%-2.2s", type);
    const int batch = vb_open();
    if (batch < 0) return false;
    d.batch.reset(batch);
    const dbi_handle keys(vl_sysdir_open(0));
    char period[32] = "";
    if (keys.get() >= 0) t_rdsys(keys.get(), "NLPERIOD", period, 0, 1);
    d.vl_period = std::atoi(period);
    return true;
}

// The unposted rows of the document, grouped by currency
// and period.
void vl_post_collect(document_post& d) {
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%2.2s%-10.10s", d.type.c_str(), d.reference.c_str());
    std::string wanted(rtrim(prefix));
    // A cash-book batch counts with the blanks of its eight characters:
    // batch B1 does not take the rows of batch B10.
    if (d.type[0] == 'C' && wanted.size() < 10) wanted.resize(10, ' ');
    char key[VL_KEY_LENGTH + 8] = {};
    std::snprintf(key, sizeof key, "%s", wanted.c_str());
    vlbatch_row row{};
    int status = ARead(d.batch.get(), DBI_EQUAL, key, 1, 0, &row, sizeof row);
    if (status < 0) status = ARead(d.batch.get(), DBI_NEXT, key, 1, 0, &row, sizeof row);
    for (; status >= 0; status = ARead(d.batch.get(), DBI_NEXT, key, 1, 0, &row, sizeof row)) {
        const std::string row_key(row.vb_key, strnlen(row.vb_key, VL_KEY_LENGTH));
        if (row_key.compare(0, wanted.size(), wanted) != 0) break;
        if (row.status[0] == 'Y') continue;
        char group[8];
        std::snprintf(group, sizeof group, "%-3.3s%-2.2s", row.currency, row.period);
        d.rows[std::string(group) + row_key] = row_key;
    }
}

// The period flag of a group from its first row.
char period_flag(const document_post& d, const vlbatch_row& row) {
    const std::string year(rtrim(field_text(row.year_flag, sizeof row.year_flag)));
    if (year == "NY") return 'N';
    if (year == "LY") return 'L';
    char current[8];
    std::snprintf(current, sizeof current, "%02d", d.vl_period);
    if (year.empty() && std::strncmp(row.period, current, 2) < 0) return 'P';
    return ' ';
}

// The batch reference: the cash book's document reference, else the
// ledger type and the reference.
std::string batch_reference(const document_post& d) {
    if (d.type[0] == 'C') return d.reference.substr(0, 8);
    return (d.type + d.reference).substr(0, 8);
}

std::string line_reference(const document_post& d, const vlbatch_row& row) {
    const std::string key(row.vb_key, strnlen(row.vb_key, sizeof row.vb_key));
    const size_t from = d.type[0] == 'C' ? 10 : 16;
    const size_t width = d.type[0] == 'C' ? 10 : 8;
    return from < key.size() ? key.substr(from, width) : "";
}

nl_posting_line base_line(const char* code, const std::string& reference, const std::string& date,
                          const std::string& text, double amount) {
    nl_posting_line l{};
    field_set(l.nlcode, code);
    field_set(l.journal_no, reference);
    field_set(l.journal_date, date);
    field_set(l.journal_desc, text);
    l.journal_value = amount;
    l.journal_tran = amount;
    l.journal_rept = 0;
    field_set(l.direct, "N");
    field_set(l.transaction_date, date);
    field_set(l.rate_indicator, "O");
    field_set(l.rate_operator, "*");
    l.form = NLPF_LONG;
    return l;
}

std::string vl_period_text(const document_post& d) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", d.vl_period % 100);
    return text;
}

// The HEADER line of a group's file, from the group's first row.
bool vl_post_header(const document_post& d, const vlbatch_row& row, nl_posting_writer* w) {
    nl_posting_header h{};
    field_set(h.reference, batch_reference(d));
    gettime();
    field_set(h.batch_date, sysdate);
    field_set(h.description, narrative(d.rules->batch_text));
    field_set(h.consolidate, "N");
    h.year_indicator[0] = period_flag(d, row);
    field_set(h.journal_on_failure, "Y");
    field_set(h.future_periods, " ");
    return nlpf_put_header(w, h) == 0;
}

// The detail lines of a row, one per vote code, signed by the ledger
// type; the unsigned amounts are added to total.
bool vl_post_detail_lines(const document_post& d, const vlbatch_row& row, nl_posting_writer* w, double* total) {
    const std::string date = text_of(row.tran_date, sizeof row.tran_date);
    for (int i = 0; i < VL_LINES; ++i) {
        const std::string code = text_of(vb_code(row, i), VL_CODE_WIDTH);
        if (code.empty()) continue;
        nl_posting_line l = base_line(code.c_str(), line_reference(d, row), date, text_of(row.name, sizeof row.name),
                                      d.rules->sign * vb_amount(row, i));
        field_set(l.origin, d.rules->origin);
        field_set(l.period_to, text_of(row.period, sizeof row.period));
        field_set(l.period_from, vl_period_text(d));
        field_set(l.currency, text_of(row.currency, sizeof row.currency));
        field_set(l.currency_type, d.currency_type);
        l.rate = row.rate == 0 ? 1 : row.rate;
        const char* analysis[3] = {row.analysis1, row.analysis2, row.analysis3};
        for (int a = 0; a < 3; ++a) field_set(l.analysis[a], text_of(analysis[a], 11));
        if (nlpf_put_posting(w, l, nullptr, nullptr) != 0) return false;
        *total += vb_amount(row, i);
    }
    return true;
}

// The bank line that balances a group: the company's vote bank account
// takes minus the sign of the ledger type times the group's total.
bool vl_post_bank_line(const document_post& d, const std::string& date, const std::string& period, double total,
                       nl_posting_writer* w) {
    nl_posting_line bank =
        base_line(d.bank, batch_reference(d), date, narrative(d.rules->bank_text), -d.rules->sign * total);
    field_set(bank.origin, d.rules->origin);
    field_set(bank.period_to, period);
    field_set(bank.period_from, vl_period_text(d));
    field_set(bank.currency_type, d.currency_type);
    bank.rate = 1;
    return nlpf_put_posting(w, bank, nullptr, nullptr) == 0;
}

// The rows of one group, locked, as the lines of one vote posting file;
// the rows still unposted come back in keys. false when the file could
// not be written.
bool write_group(document_post& d, const std::vector<std::string>& group_keys, const std::string& path,
                 std::vector<std::string>& keys) {
    nl_posting_writer w;
    if (nlpf_create(&w, path.c_str()) != 0) return false;
    double total = 0;
    std::string last_date, period;
    row_lock_policy policy;
    policy.popup = "vote_row_locked";
    for (const auto& k : group_keys) {
        char key[VL_KEY_LENGTH + 8];
        std::snprintf(key, sizeof key, "%s", k.c_str());
        policy.popup_text = key;
        policy.give_up = [&k] { printlog(fmsg("vote_row_locked", rtrim(k))); };
        vlbatch_row row{};
        const int status = wait_for_row_lock(d.batch.get(), DBI_EQUAL, key, 1, &row, sizeof row, policy);
        // Posted meanwhile by another process, or held beyond the wait:
        // left to that process or to the next posting.
        if (status < 0 || row.status[0] == 'Y') continue;
        if (keys.empty()) {
            if (!vl_post_header(d, row, &w)) return false;
            period = text_of(row.period, sizeof row.period);
        }
        if (!vl_post_detail_lines(d, row, &w, &total)) return false;
        last_date = text_of(row.tran_date, sizeof row.tran_date);
        keys.push_back(k);
    }
    if (!keys.empty() && !vl_post_bank_line(d, last_date, period, total, &w)) return false;
    return nlpf_finish(&w) == 0;
}

// Marks the group's rows posted (they are locked by this process).
bool mark_posted(document_post& d, const std::vector<std::string>& keys) {
    for (const auto& k : keys) {
        char key[VL_KEY_LENGTH + 8];
        std::snprintf(key, sizeof key, "%s", k.c_str());
        vlbatch_row row{};
        if (ARead(d.batch.get(), DBI_EQUAL, key, 1, 1, &row, sizeof row) < 0) return false;
        field_set(row.status, "Y");
        if (ARewrite(d.batch.get(), &row, sizeof row, 1) < 0) return false;
    }
    return true;
}

// One vote posting file per group, posted with its rows
// marked in one transaction.
void vl_post_run(document_post& d) {
    char name[24];
    std::snprintf(name, sizeof name, "vlp%05ldt", uniqueno() % 100000);
    const std::string path = buildpath("WORKDD", name);
    if (path.empty()) return;
    auto it = d.rows.begin();
    while (it != d.rows.end()) {
        const std::string group = it->first.substr(0, 5);
        std::vector<std::string> group_keys;
        for (; it != d.rows.end() && it->first.compare(0, 5, group) == 0; ++it) group_keys.push_back(it->second);

        dbi_transaction transaction;
        if (transaction.status() < 0) continue;
        std::vector<std::string> keys;
        if (!write_group(d, group_keys, path, keys)) {
            printlog(fmsg("vote_file_error", path));
            continue;
        }
        if (keys.empty()) continue;
        const int result = vl_posting_routine(path.c_str(), "", "V");
        const bool held = result != 0 && nl_post_last_journal()[0] != '\0';
        if ((result == 0 || held) && mark_posted(d, keys) && transaction.commit() >= 0) {
            ++d.posted;
            continue;
        }
        transaction.abort();
        dbi_unlock(d.batch.get(), 0);
    }
    // The engine removes the file it took; one it never took goes here,
    // unless the run keeps its files for tracing.
    const char* debug = std::getenv("DEBUG");
    if (!(debug && debug[0] == 'Y')) file_remove(db_resolve_path(path));
}

}  // namespace

int vl_post_document(const char* ledger_type, const char* document_reference, const char* company) {
    document_post d;
    d.type = std::string(ledger_type ? ledger_type : "").substr(0, 3);
    d.reference = std::string(document_reference ? document_reference : "").substr(0, 11);
    d.company = std::string(company ? company : "").substr(0, 2);
    app_context_scope app("vl", "vote_entry", 5);
    if (!vl_post_open(d)) return 0;
    vl_post_collect(d);
    vl_post_run(d);
    dbi_unlock(d.batch.get(), 0);
    return d.posted;
}
