#include "common/postings/cash_book/batch_posting.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "common/postings/cash_book/cash_book_tables.h"
#include "common/postings/cash_book/cash_history.h"
#include "extensions/ledgers.h"
#include "platform/base/dates.h"
#include "platform/base/files.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/appctx.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/calendar.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/periods/ledger_periods.h"
#include "records/services/record_services.h"
#include "records/services/using.h"
#include "tables/common_browses.h"
#include "tables/letters.h"
#include "tables/sales_ledger.h"

using namespace cb_layout;

namespace {

constexpr const char* EURO_HEADER = " EMUHEADER";
constexpr const char* EURO_DETAIL = " EMUDETAIL";
constexpr size_t LINE_MAX = 300;
constexpr size_t DETAIL_MAX = 50;
constexpr int NAME_TABLE = 230;     // cbtrnac.m
constexpr int RECEIPT_TABLE = 486;  // cbtrpt.m
constexpr int CURRENCY_TABLE = 988; // cbtranmc.m

// A line of the file, 1-based positions.
std::string at(const std::string& line, size_t from, size_t width) {
    if (line.size() < from) return std::string(width, ' ');
    std::string s = line.substr(from - 1, width);
    s.resize(width, ' ');
    return s;
}
std::string trimmed(const std::string& s) { return std::string(trim(s)); }

// The run log of the posting, on "sys_form" of cb/batch_posting.
template <class... A>
void log_section(const char* section, const A&... fields) {
    sysopen();
    useprint("sys_form");
    printfld(section, fields...);
    endprint("sys_form");
    sysclose();
}

// The signature of the file: its name and contents, so that a file posted
// by a run that ended before it could delete it is known again.
std::string file_signature(const std::string& path, const std::string& contents) {
    const std::string name = std::filesystem::path(path).filename().string();
    unsigned long long h = 1469598103934665603ULL;
    for (char c : name + '\n' + contents) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ULL;
    }
    char out[32];
    std::snprintf(out, sizeof out, "%-.12s%016llx", name.c_str(), h);
    return out;
}

// A message of the run: a pop-up for the clerk, a run-log line for a run
// without one.
template <class... A>
void tell(const char* key, const A&... args) {
    if (user_present()) fpopmsg(key, args...);
    else runlog_write(fmsg(key, args...));
}

struct posting_run {
    std::string cbperiod;
    int cbyear = 0;
    bool calendar = true;
    bool euro = false;
    std::string caller_module;
    int errors = 0;
};

enum class line_result { posted, skipped, failed };

// The period flag and the period field of a line (YYMM and the flag).
// False when the calendar cannot give a date: the run cannot go on.
bool period_of(const posting_run& run, const std::string& line_year, const std::string& line_period, char* field) {
    char current[16] = {}, start[16] = {};
    char flag = 'C';
    if (run.calendar) {
        if (!cal_module_period_start(run.cbperiod.c_str(), current, "CB")) return false;
        if (!cal_period_start_dflt(line_period.c_str(), line_year.c_str(), start)) return false;
        const int year = year_fix(std::atoi(line_year.c_str()));
        if (year > run.cbyear) flag = 'F';
        else if (year < run.cbyear) flag = 'P';
        else flag = std::atoi(line_period.c_str()) > std::atoi(run.cbperiod.c_str()) ? 'F' : 'C';
    } else {
        std::snprintf(current, sizeof current, "%s", syskey_value(("PERDATE" + run.cbperiod).c_str()));
        std::snprintf(start, sizeof start, "%s", syskey_value(("PERDATE" + line_period).c_str()));
        if (!*current || !*start || datchk(start) < 0 || datchk(current) < 0) return false;
        flag = datchk(start) > datchk(current) ? 'F' : 'C';
    }
    // dd/mm/yy: the year, the month, the flag.
    const std::string date = start;
    field[0] = date.size() > 7 ? date[6] : ' ';
    field[1] = date.size() > 7 ? date[7] : ' ';
    field[2] = date.size() > 4 ? date[3] : ' ';
    field[3] = date.size() > 4 ? date[4] : ' ';
    field[4] = flag;
    return true;
}

// The name of the line's account for cheque layouts: the supplier's in a
// purchase-ledger run, the customer's in a sales-ledger run.
std::string account_name(const posting_run& run, const std::string& account) {
    const std::string module = run.caller_module.substr(0, 2);
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%s", account.c_str());
    if (module == "pl") {
        const dbi_handle table(dbi_open(buildpath("PLFILESDD", "plsupp.m").c_str(), 0, 0, 0));
        plsupp_row s{};
        if (table.get() < 0 || dbi_read(table.get(), DBI_EQUAL, key, 1, 0, &s, sizeof s) < 0) return "";
        // A supplier paid through another: the cheque names the one paid.
        // One step only; a pay-to supplier that is missing leaves the
        // supplier's own name.
        const std::string pay_to(rtrim(field_text(s.pay_to_supplier, sizeof s.pay_to_supplier)));
        if (!pay_to.empty() && pay_to != account) {
            plsupp_row paid{};
            char paid_key[RECORD_KEY_MAX] = {};
            std::snprintf(paid_key, sizeof paid_key, "%s", pay_to.c_str());
            if (dbi_read(table.get(), DBI_EQUAL, paid_key, 1, 0, &paid, sizeof paid) >= 0)
                return std::string(rtrim(field_text(paid.name, sizeof paid.name)));
        }
        return std::string(rtrim(field_text(s.name, sizeof s.name)));
    } else if (module == "sl") {
        const dbi_handle table(dbi_open(buildpath("SLFILESDD", "slcust.m").c_str(), 0, 0, 0));
        slcust_row c{};
        if (table.get() >= 0 && dbi_read(table.get(), DBI_EQUAL, key, 1, 0, &c, sizeof c) >= 0)
            return std::string(rtrim(field_text(c.name, sizeof c.name)));
    }
    return "";
}

// Reads the bank row with lock, waiting while another process holds it:
// a clerk answers "bank_locked" for each try, a run without one waits
// about a minute and then logs the bank and gives up (LOCKED).
int bank_read_locked(const std::string& bank, cbbank_row& row) {
    const int handle = cbbank_handle(3, 2);
    if (handle < 0) return handle;
    char key[RECORD_KEY_MAX] = {};
    row_lock_policy policy;
    policy.popup = "bank_locked";
    policy.popup_text = bank.c_str();
    policy.give_up = [&] { log_section("bank_locked", "bank", bank); };
    return wait_for_row_lock(
        [&] {
            std::snprintf(key, sizeof key, "%s", bank.c_str());
            return dbi_read(handle, DBI_EQUAL, key, 1, 1, &row, sizeof row);
        },
        policy);
}

int last_number(const cbbank_row& bank) {
    int n = 0;
    std::memcpy(&n, reinterpret_cast<const char*>(&bank) + BANK_LAST_TRAN, sizeof n);
    return n;
}
void set_last_number(cbbank_row& bank, int n) {
    std::memcpy(reinterpret_cast<char*>(&bank) + BANK_LAST_TRAN, &n, sizeof n);
}
int next_number(int n) { return n >= NUMBER_MAX || n < 0 ? 1 : n + 1; }

// Posts one cash-book line (with its euro detail line in euro mode).
line_result post_line(posting_run& run, const std::string& line, const std::string& detail) {
    const std::string bank = trimmed(at(line, 1, 16));
    const std::string line_year = at(line, 17, 2);
    const std::string line_period = at(line, 19, 2);
    const int p = std::atoi(line_period.c_str());
    char period[5];
    if (!period_of(run, line_year, line_period, period)) {
        dbi_abortx();
        aborterr(fmsg("no_per_date"));
    }
    if (p < 1 || p > BANK_PERIODS) {
        log_section("period_error", "bank", bank, "period", line_year + line_period);
        return line_result::skipped;
    }
    cbbank_row account{};
    const int status = bank_read_locked(bank, account);
    // A bank that stayed held fails the file rather than lose its line:
    // the file stays for a rerun.
    if (status == LOCKED) return line_result::failed;
    if (status < 0) {
        log_section("syserror", "bank", bank);
        return line_result::skipped;
    }

    // Step A: the transaction.
    cbtran_row row;
    std::memset(&row, ' ', sizeof row);
    cbtran_x x{};
    std::memcpy(row.period, period, sizeof row.period);
    field_set(row.reference, trimmed(at(line, 21, 10)));
    field_set(row.tran_date, trimmed(at(line, 31, 8)));
    std::memcpy(row.source, at(line, 39, 3).data(), 3);
    field_set(row.account, trimmed(at(line, 42, 8)));
    const bool bank_currency = !rtrim(field_text(account.currency, sizeof account.currency)).empty();
    if (run.euro) row.amount = std::atof(detail.substr(13, 20).c_str());
    else row.amount = std::atof(at(line, bank_currency ? 70 : 50, 20).c_str());
    field_set(row.history_no, "          ");
    field_set(row.second_date, "        ");
    field_set(row.further_code, "   ");
    row.second_amount = 0;
    std::memcpy(row.analysis1, at(line, 90, 10).data(), 10);
    std::memcpy(row.analysis2, at(line, 100, 10).data(), 10);
    std::memcpy(row.analysis3, at(line, 110, 10).data(), 10);
    std::memcpy(row.further_text, at(line, 120, 10).data(), 10);
    std::string name = at(line, 130, 32);
    if (using_cheque_layout() == 2) {
        const std::string n = account_name(run, trimmed(at(line, 42, 8)));
        if (!n.empty()) name = n;
    }
    std::snprintf(x.account_name, sizeof x.account_name, "%-32.32s", name.c_str());
    const std::string receipt_type = using_da0235() ? at(line, 181, 10) : std::string();
    field_set(x.receipt_type, receipt_type);
    if (run.euro) {
        std::memcpy(x.trn_mc_extension, "Y", 2);
        std::string currency = trimmed(detail.substr(10, 3));
        if (currency.empty()) currency = std::string(rtrim(syskey_basecurr()));
        field_set(x.trn_currency, currency);
        x.trn_amount = std::atof(at(line, 70, 20).c_str());
    }
    int number = next_number(last_number(account));
    field_fill(row.tran_key, sizeof row.tran_key, cbtran_key_pack(bank.c_str(), number));
    cb_tran_stamp(row);
    if (using_cb_trans_history()) {
        const int history = cb_history_post(row, trimmed(at(line, 162, 8)).c_str(), trimmed(at(line, 170, 10)).c_str(),
                                            at(line, 180, 1)[0], &x, receipt_type.c_str());
        char text[16];
        std::snprintf(text, sizeof text, "%5d", history);
        field_set(row.history_no, text);
    }
    // A number another run took in between is passed over; one cycle of
    // numbers at most.
    for (int tries = 0;; ++tries) {
        FXMarkColumns(TRAN_FILE, RECEIPT_TABLE);
        FXMarkColumns(TRAN_FILE, NAME_TABLE);
        if (run.euro) FXMarkColumns(TRAN_FILE, CURRENCY_TABLE);
        FileWritex(TRAN_FILE, 2, -1, &row, &x, 0, TRAN_ROW, TRAN_X);
        if (errcode >= 0) break;
        if (errcode != DUPLICATE) {
            log_section("write_error", "bank", bank, "status", std::to_string(errcode));
            return line_result::failed;
        }
        if (tries >= NUMBER_MAX) {
            log_section("numbers_exhausted", "bank", bank);
            return line_result::failed;
        }
        number = next_number(number);
        field_fill(row.tran_key, sizeof row.tran_key, cbtran_key_pack(bank.c_str(), number));
    }

    // Step B: the bank's balances.
    const char flag = period[4];
    char* b = reinterpret_cast<char*>(&account);
    if (flag == 'F') {
        cbbank_period_add(b, year_fix(std::atoi(line_year.c_str())) > run.cbyear ? BANK_NEXT_YEAR : BANK_CURRENT_YEAR,
                          p, row.amount);
    } else if (flag == 'P') {
        account.prev_balance += row.amount;
        account.current_balance += row.amount;
        cbbank_period_add(b, BANK_PREVIOUS_YEAR, p, row.amount);
    } else {
        account.current_balance += row.amount;
        cbbank_period_add(b, BANK_CURRENT_YEAR, p, row.amount);
    }
    set_last_number(account, number);
    if (!cbbank_rewrite(&account, 2)) {
        log_section("write_error", "bank", bank, "status", std::to_string(errcode));
        return line_result::failed;
    }
    cbbank_unlock(2);
    return line_result::posted;
}

std::vector<std::string> lines_of(const std::string& contents) {
    std::vector<std::string> lines;
    std::istringstream in(contents);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

}  // namespace

void cb_tran_stamp(cbtran_row& row) {
    gettime();
    field_set(row.user_name, ch_getuser());
    field_fill(row.entry_date, sizeof row.entry_date, sysdate);
    field_fill(row.entry_time, sizeof row.entry_time, systime);
}

int cb_batch_post(const char* path_in) {
    posting_run run;
    run.caller_module = _module;
    const app_context_scope app("cb", "batch_posting", 10);
    // The whole path: a work directory deeper than the old 49 characters
    // would otherwise name a file that is not there.
    const std::string path = path_in ? path_in : "";
    std::string contents;
    if (!file_read(path, contents)) {
        tell("cb_posting_not_found", path);
        return -1;
    }
    run.cbperiod = std::string(rtrim(syskey_get("CBPERIOD", "00")));
    if (run.cbperiod.size() < 2) run.cbperiod = std::string(2 - run.cbperiod.size(), '0') + run.cbperiod;
    run.cbyear = year_fix(std::atoi(syskey_value("CBYEAR")));
    run.calendar = intphase_check();
    if (cbbank_handle(3, 2) < 0) {
        tell("cb_bank_file_in_use");
        return -1;
    }
    gettime();
    log_section("syshead", "time1", systime);

    const std::string signature = file_signature(path, contents);
    if (signature == syskey_value("CBLASTFILE")) {
        // Posted by a run that ended before it could delete the file.
        log_section("already_posted", "file", path);
        file_remove(path);
        return 0;
    }

    const std::vector<std::string> lines = lines_of(contents);
    size_t i = 0;
    if (!lines.empty() && lines[0] == EURO_HEADER) {
        run.euro = true;
        i = 1;
    }
    dbi_beginx();
    bool failed = false;
    for (; i < lines.size(); ++i) {
        const std::string line = lines[i].substr(0, LINE_MAX);
        std::string detail;
        if (run.euro) {
            if (i + 1 >= lines.size() || lines[i + 1].compare(0, 10, EURO_DETAIL) != 0) {
                dbi_abortx();
                aborterr(fmsg("emu_line_missing"));
            }
            detail = lines[++i].substr(0, DETAIL_MAX);
            detail.resize(DETAIL_MAX, ' ');
        }
        const line_result r = post_line(run, line, detail);
        if (r == line_result::skipped) ++run.errors;
        if (r == line_result::failed) {
            failed = true;
            break;
        }
    }
    // A company without the keys posts all the same (without the memory of
    // its last file when CBLASTFILE is missing).
    if (!failed && ((syskey_exists("CBCSHPOST") && !syskey_set("CBCSHPOST", "YES")) ||
                    (syskey_exists("CBLASTFILE") && !syskey_set("CBLASTFILE", signature.c_str())))) {
        log_section("write_error", "bank", "CBCSHPOST", "status", std::to_string(errcode));
        failed = true;
    }
    if (failed) {
        dbi_abortx();
        cbbank_unlock(2);
        tell("see_syslog");
        return -1;
    }
    if (dbi_commitx() != 0) {
        log_section("write_error", "bank", "", "status", std::to_string(DBI_ERROR));
        tell("see_syslog");
        return -1;
    }
    file_remove(path);
    gettime();
    log_section("sysend", "time2", systime);
    if (run.errors > 0) {
        tell("see_syslog");
        return -1;
    }
    return 0;
}
