// The posting of a cash-book payment or receipt batch: its checks, the
// cheques of payments, and one transaction that posts the batch to the
// nominal ledger, the cash book, the vote and project ledgers and the VAT
// registers, stores its nominal rows, marks it posted and clears it down.
//
// The posting state of the batch (cbbataud.m) is set to 'I' before the
// transaction and committed at once: a run that ends inside the
// transaction leaves nothing of it but that mark, which the next run shows
// ("post_crash") before the batch is posted again from the start. Cheques
// are printed and numbered before, each number stored with its item at
// once, so that a cheque printed keeps its number whatever becomes of the
// posting; what the ledgers would refuse the batch for is asked before
// the first cheque.
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/ledgers/batches/run_logs.h"
#include "common/postings/cash_book/batch_posting.h"
#include "common/postings/cash_book/cash_book_tables.h"
#include "common/postings/cash_book/cash_distribution.h"
#include "common/postings/cash_book/cheque_numbers.h"
#include "common/postings/cash_book/cheque_texts.h"
#include "common/ledgers/currencies/currencies.h"
#include "common/ledgers/currencies/currency_rate.h"
#include "common/ledgers/nominal_posting/nominal_posting.h"
#include "common/ledgers/posting_file/posting_file.h"
#include "common/ledgers/vat_analysis/vat_register_list.h"
#include "common/ledgers/ledger_services/vote_settings.h"
#include "common/ledgers/vote_ledger/ledger_vote_posting.h"
#include "common/ledgers/vote_ledger/vote_documents.h"
#include "common/ledgers/vote_ledger/vote_entry.h"
#include "common/projects/project_ledger/project_ledger.h"
#include "extensions/ledgers.h"
#include "table_modules/project.h"
#include "tables/letters.h"
#include "ledgers/cash_entry/pay_receipt_entry.h"
#include "platform/base/dates.h"
#include "platform/base/files.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/keys.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/effective_dates.h"
#include "records/catalogue/sequence_keys.h"
#include "records/catalogue/system_keys.h"
#include "records/services/company_address.h"
#include "records/services/record_services.h"
#include "records/services/using.h"

using namespace cb_layout;
using namespace cpe_layout;

namespace {

constexpr int SLOT = 2;
constexpr int CHEQUE_WIDTH = 6;

std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

std::string money(double value, int decimals) {
    char out[40];
    std::snprintf(out, sizeof out, "%.*f", decimals, std::isfinite(value) ? value : 0.0);
    return out;
}

bool yes(const char* key) { return syskey_yes(key, "00") != 0; }

template <class... A>
void log_line(const char* section, const A&... fields) {
    sysopen();
    useprint("sys_form");
    printfld(section, fields...);
    endprint("sys_form");
    sysclose();
}

// The work file of a use in WORKDD: prefix, the unique number, ".t".
std::string work_file(const char* prefix, long number) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%ld.t", prefix, number);
    return buildpath("WORKDD", name);
}

std::string reference_of(const cbbatch_row& row) { return text_of(row.batch_key + 8, 10); }

// Stores the batch's audit row under its lock.
bool store_batch(const cbbataud_row& batch) {
    const dbi_handle table(dbi_open(buildpath("CBFILESDD", "cbbataud.m").c_str(), 1, 0, 1));
    char key[32] = {};
    std::memcpy(key, batch.batch, sizeof batch.batch);
    cbbataud_row held{};
    if (!table.ok() || read_locked_waiting(table.get(), key, &held, sizeof held, key, true) < 0) return false;
    return dbi_rewrt(table.get(), &batch, sizeof batch, 0) >= 0;
}

// The posting state of the batch, committed at once.
bool mark_state(cpe_run& run, char state) {
    run.batch.state = state;
    dbi_transaction mark;
    return store_batch(run.batch) && mark.commit() >= 0;
}

// The amount in words from the texts "word_0".."word_9" and the place
// names: each digit of the whole part with its place, then the fraction.
void amount_words(const std::string& amount, std::vector<std::string>& lines) {
    static const char* const places[] = {"units", "tens", "hundreds", "thousands", "ten_thou", "hundred_thou",
                                         "millions", "ten_millions", "hundred_millions", "thousand_millions"};
    const size_t point = amount.find('.');
    const std::string whole = amount.substr(0, point);
    const std::string fraction = point == std::string::npos ? "" : amount.substr(point + 1);
    std::string line;
    const int n = static_cast<int>(whole.size());
    for (int i = 0; i < n && n - 1 - i < 10; ++i) {
        const int digit = whole[i] - '0';
        if (digit < 0 || digit > 9) continue;
        const std::string word = fmsg("word_" + std::to_string(digit)) + " " + fmsg(places[n - 1 - i]);
        if (line.size() + word.size() + 1 > 60) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    if (!fraction.empty()) line += " " + fraction + " " + fmsg("pence");
    lines.push_back(line);
}

// The cheque form of the settings: a cheque with its remittance, one with
// whole and fractional parts apart, or the plain cheque.
const char* cheque_form() {
    if (yes("CBCHEQREM")) return "pmgo_cheque";
    if (yes("CBSPLITCHQ")) return "cheque_form2";
    return "cheque_form";
}

std::string base_currency() { return std::string(rtrim(syskey_basecurr())); }

// The rate type of the cash book's conversions; the nominal ledger's when
// the cash book names none, as the nominal posting takes it for a line.
std::string rate_type() {
    const std::string type(rtrim(syskey_get("CBCURRTYPE", "00")));
    return type.empty() ? std::string(rtrim(syskey_get("NLCURRTYPE", "00"))) : type;
}

std::string two_digit_year(const cpe_run& run) {
    return run.cbyear.size() >= 4 ? run.cbyear.substr(2, 2) : run.cbyear;
}

// The period rate of currency against the base currency for the batch's
// period and the date; "rate_missing" when there is none.
bool period_rate(const cpe_run& run, const std::string& currency, const std::string& date, double* rate, char* op) {
    const std::string year = two_digit_year(run), type = rate_type();
    const int found = currency_period_rate(currency.c_str(), year.c_str(), base_currency().c_str(), type.c_str(),
                                           text_of(run.batch.period, 2).c_str(), date.c_str(), "");
    // -2 is the rate of an earlier period, taken all the same.
    if (found < 0 && found != -2) {
        fpopmsg("rate_missing", year, currency, type);
        return false;
    }
    *rate = curr_rate_now.rate == 0 ? 1 : curr_rate_now.rate;
    *op = curr_rate_now.operator_ == '/' ? '/' : '*';
    return true;
}

// The rates of the items kept in a currency other than the base, asked
// before anything of the batch is printed or posted.
bool item_rates(const cpe_run& run, std::vector<cpe_item>& items) {
    const std::string base = base_currency();
    for (cpe_item& it : items) {
        const std::string currency = cpe_item_text(it.row, ITEM_CURRENCY, 4);
        it.foreign = !currency.empty() && currency != base;
        if (it.foreign && !period_rate(run, currency, text_of(it.row.batch_date, 8), &it.rate, &it.rate_op)) return false;
    }
    return true;
}

// An item's amount in the base currency.
double base_of(const cpe_item& it, double amount, int decimals) {
    if (!it.foreign) return amount;
    return pellround(it.rate_op == '/' ? amount / it.rate : amount * it.rate, decimals);
}

// The item's distribution lines in the base currency; the item's amount
// is their sum, so that a converted item still balances to the penny.
std::vector<double> line_bases(const cpe_item& it, int decimals) {
    std::vector<double> bases(BATCH_LINES, 0.0);
    for (int i = 0; i < BATCH_LINES; ++i) {
        const cb_dist_line l = cb_dist_line_get(it.row, i);
        if (*l.nlcode) bases[i] = base_of(it, l.amount, decimals);
    }
    return bases;
}

double item_base(const cpe_item& it, int decimals) {
    if (!it.foreign) return it.row.amount;
    double total = 0;
    for (double b : line_bases(it, decimals)) total += b;
    return pellround(total, decimals);
}

// The row of an item with its amounts in the base currency, for the
// ledgers kept in the base currency alone.
cbbatch_row base_row(const cpe_item& it, int decimals) {
    cbbatch_row row = it.row;
    if (!it.foreign) return row;
    const std::vector<double> bases = line_bases(it, decimals);
    for (int i = 0; i < BATCH_LINES; ++i) {
        cb_dist_line l = cb_dist_line_get(row, i);
        if (!*l.nlcode) continue;
        l.amount = bases[i];
        cb_dist_line_put(row, i, l);
    }
    row.amount = item_base(it, decimals);
    return row;
}

// Prints one cheque of the item with its number.
void print_cheque(const cpe_run& run, const char* form, const cbbatch_row& row, const std::string& number) {
    const std::string date = text_of(row.batch_date, sizeof row.batch_date);
    const std::string amount = money(row.amount, run.decimals);
    cheque_field_name(form, 1);
    std::vector<std::string> words;
    if (yes("CHEQLANG")) {
        lang_lines lines{};
        char a[48];
        field_set(a, sizeof a, amount.c_str());
        cheque_amount_words(lines, cpe_item_text(row, ITEM_CURRENCY, 4).c_str(), "", a, form);
        for (const lang_line& l : lines) words.emplace_back(rtrim(l.data()));
    } else {
        amount_words(amount, words);
    }
    useprint(form);
    std::vector<print_pair> fields = {
        {"chq_date", date},
        {"date_day", date.substr(0, 2)},
        {"date_month", date.size() >= 5 ? date.substr(3, 2) : ""},
        {"date_year", date.size() >= 8 ? date.substr(6, 2) : ""},
        {"chq_name", cheque_field_pad_prefix(text_of(row.payee1, sizeof row.payee1).c_str(), "chq_name")},
        {"chq_name2", text_of(row.payee2, sizeof row.payee2)},
        {"cheque_no", number},
        {"payment_currency", cpe_item_text(row, ITEM_CURRENCY, 4)},
        {"whole_part", amount.substr(0, amount.find('.'))},
        {"fract_part", amount.find('.') == std::string::npos ? "" : amount.substr(amount.find('.') + 1)},
    };
    char figures[64];
    field_set(figures, sizeof figures, amount.c_str());
    fields.push_back({"cheque_amount_s", cheque_payee_text(figures, "cheque_amount_s")});
    // The security line of the words run together belongs to stationery
    // with a band for it (CHEQLAYOUT YES); a plain cheque carries the
    // amount in words once, on its lines.
    fields.push_back({"security_line", using_cheque_layout_yes() ? cheque_words_line(words.empty() ? "" : words[0].c_str(),
                                                                                     amount.c_str(), "security_line")
                                                                 : std::string()});
    // The drawer: the company paying.
    fields.push_back({"company[1]", company_address_lines()[0]});
    for (size_t i = 0; i < 10; ++i) {
        char text[128];
        field_set(text, sizeof text, i < words.size() ? words[i].c_str() : "");
        fields.push_back({"line" + std::to_string(i + 1), i < words.size() ? cheque_text_fill(text, ("line" + std::to_string(i + 1)).c_str(), static_cast<int>(i + 1)) : ""});
    }
    printfld_list("cheque", fields);
    endprint(form);
}

// Stores the cheque number with its item at once.
bool store_cheque(cbbatch_row& row, const std::string& number) {
    char key[40] = {};
    std::memcpy(key, row.batch_key, sizeof row.batch_key);
    dbi_transaction store;
    cbbatch_row held{};
    if (!cbbatch_read(&held, 1, SLOT, 'D', 1, key)) return false;
    cpe_item_put(held, ITEM_CHEQUE, 11, number);
    if (!cbbatch_rewrite(&held, SLOT) || store.commit() < 0) return false;
    row = held;
    return true;
}

// The starting cheque number and the choice of the posting: F9 posts the
// whole batch, F1 abandons. The number in *first (0 without cheques).
bool posting_prompt(cpe_run& run, int cheques, long* first) {
    const app_context_scope app("cb", "pay_receipt_entry", 10);
    if (openform("post") < 0) return false;
    double typed = 0;
    if (cheques > 0) typed = std::atof(syskey_value("CBLASTPAY")) + 1;
    bool go = false;
    for (;;) {
        putfield("post", "post_head", fmsg(cheques > 0 ? "starting_cheq_no" : "cont_posting", cheques));
        putfield("post", "fnkey", fmsg("compost_fnkey"));
        allowkey({KEY_F1, KEY_F9});
        int key = 0;
        if (cheques > 0) {
            usefield(1, "get_cheq", 0, &typed, "N10.0");
            key = get(1);
        } else {
            key = getkey();
        }
        allowkey({});
        if (key == KEY_F1) break;
        if (key != KEY_F9 && key != 0) continue;
        if (cheques > 0) {
            char text[32];
            std::snprintf(text, sizeof text, "%.0f", typed);
            long number = 0;
            if (!cb_cheque_number_valid(text, &number)) continue;
            char batch_key[40] = {};
            std::snprintf(batch_key, sizeof batch_key, "%-8.8s", text_of(run.batch.batch, 8).c_str());
            if (!cb_batch_cheques_check(batch_key, run.bank_account.c_str(), number, 'C')) {
                fpopmsg("invalid_cheque", text);
                continue;
            }
            *first = number;
        }
        go = true;
        break;
    }
    closform("post");
    return go;
}

// Prints the cheques of the items that have none yet, numbering them from
// first on through CBLASTPAY, so that two clerks never print one number.
bool print_cheques(cpe_run& run, std::vector<cpe_item>& items, long first) {
    char last[32] = {};
    std::snprintf(last, sizeof last, "%0*ld", CHEQUE_WIDTH, first - 1);
    if (first - 1 > std::atol(syskey_value("CBLASTPAY")) && !syskey_set("CBLASTPAY", last)) {
        fpopmsg("system_key_locked", "CBLASTPAY");
        return false;
    }
    const char* form = cheque_form();
    spoolopn(4, fmsg("cheque_title", text_of(run.batch.batch, 8)));
    // A note of progress on the key line: a pop-up here would stop the run
    // for a key before a single cheque was printed.
    fkeys(fmsg("printing_in_progress"));
    bool ok = true;
    std::vector<std::pair<const cpe_item*, std::string>> printed;
    for (cpe_item& it : items) {
        if (!cpe_item_text(it.row, ITEM_CHEQUE, 11).empty()) continue;
        char number[CHEQUE_WIDTH + 1] = {};
        if (!seqkey_next_value("CBLASTPAY", number, CHEQUE_WIDTH)) {
            fpopmsg("syskey_unavailable", "CBLASTPAY");
            ok = false;
            break;
        }
        const std::string n(rtrim(number));
        if (!store_cheque(it.row, n)) {
            fpopmsg("record_locked", reference_of(it.row));
            ok = false;
            break;
        }
        print_cheque(run, form, it.row, n);
        printed.emplace_back(&it, n);
    }
    spoolcl();
    fkeys("");
    // Cheques that did not print well are printed again under the numbers
    // they were given.
    while (ok && !printed.empty() && confirm(fmsg("check_prints")) != -1) {
        spoolopn(4, fmsg("repeat_print", text_of(run.batch.batch, 8)));
        for (const auto& [item, number] : printed) print_cheque(run, form, item->row, number);
        spoolcl();
    }
    return ok;
}

// One nominal posting line of the work file.
nl_posting_line nominal_line(const cpe_run& run, const char* code, const cpe_item& it, const char* narrative,
                             double value, double base, const char* vat) {
    const cbbatch_row& row = it.row;
    nl_posting_line l{};
    field_set(l.nlcode, sizeof l.nlcode, code);
    field_set(l.journal_no, sizeof l.journal_no, reference_of(row).c_str());
    field_set(l.journal_date, sizeof l.journal_date, text_of(row.batch_date, sizeof row.batch_date).c_str());
    field_set(l.journal_desc, sizeof l.journal_desc, narrative);
    l.journal_value = base;
    l.journal_tran = value;
    if (it.foreign) {
        field_set(l.currency, sizeof l.currency, cpe_item_text(row, ITEM_CURRENCY, 4).c_str());
        field_set(l.currency_type, sizeof l.currency_type, rate_type().c_str());
        l.rate = it.rate;
        std::snprintf(l.rate_indicator, sizeof l.rate_indicator, "O");
        std::snprintf(l.rate_operator, sizeof l.rate_operator, "%c", it.rate_op);
    }
    std::snprintf(l.origin, sizeof l.origin, "CB");
    field_set(l.period_to, sizeof l.period_to, text_of(run.batch.period, 2).c_str());
    field_set(l.transaction_date, sizeof l.transaction_date, l.journal_date);
    field_set(l.vat_code, sizeof l.vat_code, vat);
    std::snprintf(l.direct, sizeof l.direct, " ");
    l.form = NLPF_SHORT;
    return l;
}

struct posting {
    cpe_run& run;
    std::vector<cpe_item>& items;
    long unique;
    int posting_no;
    std::string bank_nominal;
    std::string bank_currency;       // blank: the bank is kept in the base currency
    std::vector<std::string> files;  // work files to remove at the end
    std::string fault;               // the message key of a failed step
};

// The nominal posting work file of the batch and its nominal rows; posted
// through the nominal posting engine.
bool post_nominal(posting& p) {
    const double sign = p.run.kind == 'P' ? 1.0 : -1.0;
    const std::string path = work_file("cbp", p.unique);
    p.files.push_back(path);
    const dbi_handle rows(dbi_open(buildpath("CBFILESDD", "cbnlpt.m").c_str(), 1, 0, 1));
    nl_posting_writer writer;
    if (!rows.ok() || nlpf_create(&writer, path.c_str()) < 0) {
        p.fault = "posting_file_failed";
        return false;
    }
    nl_posting_header h{};
    nlpf_header_defaults(&h);
    std::snprintf(h.reference, sizeof h.reference, "cbp%05d", p.posting_no % 100000);
    field_set(h.batch_date, sizeof h.batch_date, text_of(p.run.batch.batch_date, 8).c_str());
    field_set(h.description, sizeof h.description, fmsg(p.run.kind == 'P' ? "cash_book_payment" : "cash_book_receipt").substr(0, 20).c_str());
    field_set(h.batch_reference, sizeof h.batch_reference, text_of(p.run.batch.batch, 8).c_str());
    h.journal_on_failure[0] = 'N';
    nlpf_put_header(&writer, h);
    const char* tag = p.run.kind == 'P' ? "CBPMT" : "CBREC";
    const long day = valdat(text_of(p.run.batch.batch_date, 8));
    int y = 0, m = 0, d = 0;
    dayparts(day, y, m, d);
    char ymd[16];
    std::snprintf(ymd, sizeof ymd, "%04d%02d%02d", y, m, d);
    int number = 0;
    auto row_of = [&](const nl_posting_line& l, char gorv) {
        cbnlpt_row r{};
        char key[64];
        std::snprintf(key, sizeof key, "%-5.5s%-8.8s%-8.8s%-8.8s%4d", tag, text_of(p.run.batch.batch, 8).c_str(), ymd,
                      _wdname, ++number);
        field_fill(r.row_key, sizeof r.row_key, key);
        field_fill(r.nlcode, sizeof r.nlcode, l.nlcode);
        field_fill(r.reference, sizeof r.reference, l.journal_no);
        field_fill(r.narrative, sizeof r.narrative, l.journal_desc);
        r.amount = l.journal_value;
        field_fill(r.vat_code, sizeof r.vat_code, l.vat_code);
        r.gorv = gorv;
        field_fill(r.period, sizeof r.period, l.period_to);
        r.posting_no = p.posting_no;
        return dbi_write(rows.get(), &r, sizeof r, 0) >= 0;
    };
    for (const cpe_item& it : p.items) {
        const std::vector<double> bases = line_bases(it, p.run.decimals);
        for (int i = 0; i < BATCH_LINES; ++i) {
            const cb_dist_line dl = cb_dist_line_get(it.row, i);
            if (!*dl.nlcode) continue;
            const std::string narrative = *dl.narrative ? dl.narrative : text_of(it.row.payee1, 32);
            const nl_posting_line l = nominal_line(p.run, dl.nlcode, it, narrative.c_str(), sign * dl.amount,
                                                   sign * bases[i], dl.vat_code);
            if (nlpf_put_posting(&writer, l, nullptr, nullptr) < 0 || !row_of(l, dl.gorv)) {
                p.fault = "posting_file_failed";
                return false;
            }
        }
        const nl_posting_line bank = nominal_line(p.run, p.bank_nominal.c_str(), it,
                                                  fmsg("cash_book_:", reference_of(it.row)).substr(0, 20).c_str(),
                                                  -sign * it.row.amount, -sign * item_base(it, p.run.decimals), "");
        if (nlpf_put_posting(&writer, bank, nullptr, nullptr) < 0 || !row_of(bank, 'B')) {
            p.fault = "posting_file_failed";
            return false;
        }
    }
    if (nlpf_finish(&writer) < 0) {
        p.fault = "posting_file_failed";
        return false;
    }
    if (!yes("NL_INSTAL") || std::string(rtrim(syskey_get("CBNLPOST", "00"))) == "NO") return true;
    if (nl_post_file(path.c_str(), "") != 0) {
        p.fault = "nl_posting_failed";
        return false;
    }
    return true;
}

// The cash-book batch file: one line per item, source "C/B".
bool post_cash_book(posting& p) {
    const std::string path = work_file("cbr", p.unique);
    p.files.push_back(path);
    std::FILE* f = file_open(path, "w");
    if (!f) {
        p.fault = "posting_file_failed";
        return false;
    }
    const std::string year = two_digit_year(p.run);
    const std::string period = year + text_of(p.run.batch.period, 2);
    // A batch with an item in another currency goes in the euro form: each
    // line carries the base amount first and the item's own amount second,
    // its detail line the item's currency and the amount in the bank's.
    bool euro = false;
    for (const cpe_item& it : p.items) euro = euro || it.foreign;
    const std::string base = base_currency();
    // So also for a bank kept in another currency: the detail line gives
    // its amount.
    if (!p.bank_currency.empty() && p.bank_currency != base) euro = true;
    if (euro) std::fprintf(f, " EMUHEADER\n");
    for (const cpe_item& it : p.items) {
        const double sign = p.run.kind == 'P' ? -1.0 : 1.0;
        const double amount = sign * item_base(it, p.run.decimals);
        const std::string currency = cpe_item_text(it.row, ITEM_CURRENCY, 4);
        const double second = sign * it.row.amount;
        std::fprintf(f, "%-16.16s%-4.4s%-10.10s%-8.8s%-3.3s%-8.8s%20.5f%20.5f%-10.10s%-10.10s%-10.10s%-10.10s%-32.32s%-8.8s%-10.10s%c%-10.10s\n",
                     p.run.bank_account.c_str(), period.c_str(), reference_of(it.row).c_str(),
                     text_of(it.row.batch_date, 8).c_str(), "C/B", cpe_item_text(it.row, ITEM_ACCOUNT, 9).c_str(), amount,
                     second, "", "", "", cpe_item_text(it.row, ITEM_CHEQUE, 11).c_str(), text_of(it.row.payee1, 32).c_str(),
                     text_of(p.run.batch.batch, 8).c_str(), reference_of(it.row).c_str(), p.run.kind, "");
        if (!euro) continue;
        // The bank's amount: the base one for a bank kept in the base
        // currency, the item's own for a bank in the item's currency.
        double in_bank = amount;
        if (!p.bank_currency.empty() && p.bank_currency != base) {
            if (p.bank_currency == (currency.empty() ? base : currency)) {
                in_bank = second;
            } else {
                double rate = 1;
                char op = '*';
                if (!period_rate(p.run, p.bank_currency, text_of(it.row.batch_date, 8), &rate, &op)) {
                    std::fclose(f);
                    p.fault = "rate_missing";
                    return false;
                }
                in_bank = pellround(op == '/' ? amount * rate : amount / rate, p.run.decimals);
            }
        }
        std::fprintf(f, " EMUDETAIL%-3.3s%20.6f\n", it.foreign ? currency.c_str() : "", in_bank);
    }
    if (std::fclose(f) != 0) {
        p.fault = "posting_file_failed";
        return false;
    }
    if (cb_batch_post(path.c_str()) != 0) {
        p.fault = "cb_posting_failed";
        return false;
    }
    return true;
}

// The project posting file of the lines coded by project.
bool post_projects(posting& p) {
    const std::string path = work_file("prp", p.unique);
    std::FILE* f = file_open(path, "w");
    if (!f) {
        p.fault = "posting_file_failed";
        return false;
    }
    p.files.push_back(path);
    const std::string year = p.run.cbyear.size() >= 4 ? p.run.cbyear.substr(2, 2) : p.run.cbyear;
    const std::string period = year + text_of(p.run.batch.period, 2);
    int lines = 0;
    for (const cpe_item& it : p.items) {
        prcb_row project{};
        char key[40] = {};
        std::memcpy(key, it.row.batch_key, sizeof it.row.batch_key);
        if (!prcb_read(&project, 0, SLOT, 'D', 1, key)) continue;
        const cbbatch_row row = base_row(it, p.run.decimals);
        for (int i = 0; i < BATCH_LINES; ++i) {
            if (rtrim(field_text(cb_project_code(project, i), 20)).empty()) continue;
            if (!*cb_dist_line_get(it.row, i).nlcode) continue;
            if (cb_project_post_line(f, i, project, row, period.c_str(), "", p.run.kind) < 0) {
                std::fclose(f);
                p.fault = "posting_file_failed";
                return false;
            }
            ++lines;
        }
    }
    std::fclose(f);
    if (lines == 0) return true;
    // Shown while the posting runs: nothing for the clerk to answer.
    fkeys(fmsg("pr_post_in_progress"));
    if (pr_post_project(path.c_str()) != -1) {
        p.fault = "pr_posting_abandoned";
        return false;
    }
    return true;
}

// The VAT register rows of the items, one per item and VAT code.
bool post_vat_registers(posting& p) {
    bool any = false;
    for (const cpe_item& it : p.items) {
        // Per VAT code: net and VAT in the item's currency, then in base.
        std::map<std::string, std::array<double, 4>> codes;
        const std::vector<double> bases = line_bases(it, p.run.decimals);
        for (int i = 0; i < BATCH_LINES; ++i) {
            const cb_dist_line l = cb_dist_line_get(it.row, i);
            if (!*l.nlcode || !*l.vat_code) continue;
            std::array<double, 4>& sums = codes[l.vat_code];
            sums[l.gorv == 'V' ? 1 : 0] += l.amount;
            sums[l.gorv == 'V' ? 3 : 2] += bases[i];
        }
        if (codes.empty()) continue;
        vat_register_entry base{};
        const std::string year = p.run.cbyear.size() >= 4 ? p.run.cbyear.substr(2, 2) : p.run.cbyear;
        field_set(base.year, sizeof base.year, year.c_str());
        field_set(base.period, sizeof base.period, text_of(p.run.batch.period, 2).c_str());
        field_set(base.company, sizeof base.company, _wdname);
        // The cash book numbers its register entries in its own series,
        // CBLASTVPP for payments and CBLASTVPR for receipts.
        field_set(base.ledger, sizeof base.ledger, "CB");
        field_set(base.type, sizeof base.type, p.run.kind == 'P' ? "PMT" : "REC");
        field_set(base.reference, sizeof base.reference, reference_of(it.row).c_str());
        field_set(base.account, sizeof base.account, cpe_item_text(it.row, ITEM_ACCOUNT, 9).c_str());
        field_set(base.currency, sizeof base.currency, cpe_item_text(it.row, ITEM_CURRENCY, 4).c_str());
        base.flag = 'N';
        base.kind = 'N';
        field_set(base.register_code, sizeof base.register_code, it.vat_register);
        field_set(base.date, sizeof base.date, text_of(it.row.batch_date, 8).c_str());
        field_set(base.document, sizeof base.document, text_of(p.run.batch.batch, 6).c_str());
        field_set(base.batch, sizeof base.batch, text_of(p.run.batch.batch, 8).c_str());
        if (!vatreg_list_start(base, 0)) {
            p.fault = "vat_register_failed";
            return false;
        }
        for (const auto& [code, sums] : codes) {
            vat_register_entry e = base;
            field_set(e.vat_code, sizeof e.vat_code, code.c_str());
            e.net = sums[0];
            e.vat = sums[1];
            e.base_net = sums[2];
            e.base_vat = sums[3];
            if (!vatreg_list_add(e, e.account, ' ')) {
                p.fault = "vat_register_failed";
                return false;
            }
            if (!any) log_line("cb_vat_protocol", "batch", text_of(p.run.batch.batch, 8));
            any = true;
            log_line("vat_line", "reference", reference_of(it.row), "vat_code", code, "net", money(sums[0], p.run.decimals),
                     "vat", money(sums[1], p.run.decimals));
        }
        if (!vatreg_write_all()) {
            p.fault = "vat_register_failed";
            return false;
        }
    }
    return true;
}

// The rows of the foreign items put in the base currency for the vote
// ledger, which reads the batch's rows as they stand and keeps the base
// alone; the clear-down erases them in the same transaction.
bool rows_in_base(posting& p) {
    for (const cpe_item& it : p.items) {
        if (!it.foreign) continue;
        char key[40] = {};
        std::memcpy(key, it.row.batch_key, sizeof it.row.batch_key);
        cbbatch_row held{};
        if (!cbbatch_read(&held, 1, SLOT, 'D', 1, key)) {
            p.fault = "batch_file_failed";
            return false;
        }
        const cbbatch_row in_base = base_row(it, p.run.decimals);
        for (int i = 0; i < BATCH_LINES; ++i) cb_dist_line_put(held, i, cb_dist_line_get(in_base, i));
        held.amount = in_base.amount;
        if (!cbbatch_rewrite(&held, SLOT)) {
            p.fault = "batch_file_failed";
            return false;
        }
    }
    return true;
}

// The vote ledger's part of the posting: with VLDETAIL "ENHANCED" the
// batch's distribution lines (in base), otherwise the items' own vote
// entries.
bool post_votes(posting& p, const std::string& batch) {
    if (!cpe_vote_entries(p.run)) {
        if (!rows_in_base(p)) return false;
        if (vl_post_ledger(cpe_vote_type(p.run), batch.c_str(), text_of(p.run.batch.period, 2).c_str()) != 0) {
            p.fault = "vl_posting_failed";
            return false;
        }
        return true;
    }
    char reference[12];
    std::snprintf(reference, sizeof reference, "%-8.8s", batch.c_str());
    // A vote file that fails aborts the transaction, which then commits
    // nothing of the batch.
    vl_post_document(cpe_vote_type(p.run), reference, text_of(p.run.batch.bank, 2).c_str());
    return true;
}

// What can refuse the batch on its way through the ledgers, asked before
// a cheque is printed or a number taken: the bank in the cash book, the
// series the posting numbers from, and with the vote ledger the bank's
// vote-ledger account and, where the items' entries are posted, a whole
// vote entry for each item. False after the pop-up that says why.
bool batch_postable(const cpe_run& run, const std::vector<cpe_item>& items, cbbank_row& bank) {
    if (!cbbank_by_code(text_of(run.batch.bank, 2).c_str(), &bank)) return false;
    for (const char* key : {"CBNEXTPOST", run.kind == 'R' ? "CBLASTREC" : nullptr})
        if (key && !syskey_exists(key)) {
            fpopmsg("syskey_unavailable", key);
            return false;
        }
    if (!yes("VL_INSTAL")) return true;
    char code[3] = {};
    if (!cb_bank_of_account(run.bank_account.c_str(), code) || !vl_bank_code(code)) {
        fpopmsg("vote_bank_missing", text_of(run.batch.bank, 2));
        return false;
    }
    if (!cpe_vote_entries(run)) return true;
    const std::string bank_code = text_of(run.batch.bank, 2);
    for (const cpe_item& it : items) {
        if (vl_vote_check(cpe_vote_type(run), bank_code.c_str(), cpe_vote_key(it.row).c_str(), it.row.amount) == 0) {
            fpopmsg("vote_entry_missing", reference_of(it.row));
            return false;
        }
    }
    return true;
}

// Erases the items of the batch with their extension and project rows.
bool clear_down(posting& p) {
    for (const cpe_item& it : p.items) {
        char key[40] = {};
        std::memcpy(key, it.row.batch_key, sizeof it.row.batch_key);
        cbbatch_row held{};
        if (!cbbatch_read(&held, 1, SLOT, 'D', 1, key) || !FileErasex(BATCH_FILE, SLOT, -1, key, -1)) {
            p.fault = "clear_down";
            return false;
        }
        prcb_row project{};
        std::memcpy(key, it.row.batch_key, sizeof it.row.batch_key);
        if (prcb_read(&project, 1, SLOT, 'D', 1, key) && !prcb_erase(SLOT)) {
            p.fault = "clear_down";
            return false;
        }
    }
    return true;
}

// The remittances of a payment batch and the batch listing, after the
// posting.
void print_after(const cpe_run& run, const std::vector<cpe_item>& items) {
    if (run.kind == 'P' && yes("CBREMPRINT") && confirm(fmsg("print_rems")) == -1) {
        spoolopn(4, fmsg("remittance_print", text_of(run.batch.batch, 8)));
        for (const cpe_item& it : items) {
            useprint("remittance_form");
            std::vector<print_pair> head = company_address_fields("company");
            head.insert(head.end(), {{"chq_name", text_of(it.row.payee1, 32)},
                                     {"name2", text_of(it.row.payee2, 32)},
                                     {"name3", text_of(it.row.payee3, 32)},
                                     {"cheque_no", cpe_item_text(it.row, ITEM_CHEQUE, 11)},
                                     {"chq_date", text_of(it.row.batch_date, 8)}});
            printfld_list("remittance_header", head);
            for (int i = 0; i < BATCH_LINES; ++i) {
                const cb_dist_line l = cb_dist_line_get(it.row, i);
                if (*l.nlcode && l.gorv != 'V')
                    printfld("remittance_line", "narrative", l.narrative, "amount", money(l.amount, run.decimals));
            }
            printfld("remittance_total", "amount", money(it.row.amount, run.decimals));
            endprint("remittance_form");
            printpg();
        }
        spoolcl();
    }
    if (yes("CBPRINTBAT")) {
        spoolopn(4, fmsg("batch_listing", text_of(run.batch.batch, 8)));
        useprint("print_form");
        printfld("list_head", "batch", text_of(run.batch.batch, 8), "bank", run.bank_account, "date",
                 text_of(run.batch.batch_date, 8));
        double total = 0;
        for (const cpe_item& it : items) {
            printfld("list_line", "reference", reference_of(it.row), "name", text_of(it.row.payee1, 32), "cheque_no",
                     cpe_item_text(it.row, ITEM_CHEQUE, 11), "amount", money(it.row.amount, run.decimals));
            total += it.row.amount;
        }
        printfld("list_total", "count", static_cast<int>(items.size()), "amount", money(total, run.decimals));
        endprint("print_form");
        spoolcl();
    }
}

}  // namespace

bool cpe_post_batch(cpe_run& run) {
    const std::string batch = text_of(run.batch.batch, 8);
    std::vector<cpe_item> items = cpe_items(batch.c_str());
    if (items.empty()) {
        fpopmsg("no_post", batch);
        return false;
    }
    // checktot: every item as its lines say.
    for (const cpe_item& it : items)
        if (std::fabs(cpe_item_lines_total(it.row) - it.row.amount) >= 0.5 * std::pow(10.0, -run.decimals)) {
            fpopmsg("unequal_totals", money(cpe_item_lines_total(it.row), run.decimals), money(it.row.amount, run.decimals));
            return false;
        }
    if (cb_batch_vat_closed(batch.c_str(), -1) == -1) return false;
    if (!item_rates(run, items)) return false;
    cbbank_row bank{};
    if (!batch_postable(run, items, bank)) return false;
    // chqcount: the payments whose cheques are still to be printed.
    int cheques = 0;
    if (run.kind == 'P')
        for (const cpe_item& it : items)
            if (cpe_item_text(it.row, ITEM_CHEQUE, 11).empty()) ++cheques;
    long first = 0;
    if (!posting_prompt(run, cheques, &first)) return false;
    if (cheques > 0 && !print_cheques(run, items, first)) return false;

    char number[8] = {};
    if (!seqkey_next_value("CBNEXTPOST", number, 5)) {
        fpopmsg("syskey_unavailable", "CBNEXTPOST");
        return false;
    }
    posting p{run,
              items,
              uniqueno(),
              std::atoi(number),
              text_of(bank.nominal_account, sizeof bank.nominal_account),
              text_of(bank.currency, sizeof bank.currency),
              {},
              {}};
    if (!mark_state(run, 'I')) {
        fpopmsg("batch_file_failed", errcode);
        return false;
    }
    log_line("syslog_head", "batch", batch, "kind", fmsg(run.kind == 'P' ? "payment_type" : "receipt_type_msg"));
    bool posted = false;
    {
        dbi_transaction all;
        posted = post_nominal(p) && post_cash_book(p);
        const app_context_scope app("cb", "pay_receipt_entry", 10);
        if (posted && yes("VL_INSTAL")) posted = post_votes(p, batch);
        if (posted && yes("PR_INSTAL")) posted = post_projects(p);
        if (posted) posted = post_vat_registers(p);
        if (posted && run.kind == 'R')
            for (size_t i = 0; i < items.size() && posted; ++i) {
                char receipt[8] = {};
                if (!seqkey_next_value("CBLASTREC", receipt, CHEQUE_WIDTH)) {
                    p.fault = "syskey_unavailable";
                    posted = false;
                }
            }
        if (posted) posted = clear_down(p);
        if (posted) {
            cbbataud_row done = run.batch;
            done.state = 'P';
            gettime();
            field_fill(done.posted_date, sizeof done.posted_date, sysdate);
            done.posting_no = p.posting_no;
            done.count = static_cast<int>(items.size());
            double total = 0;
            for (const cpe_item& it : items) total += it.row.amount;
            done.amount = total;
            const std::string effective = text_of(done.eff_date, sizeof done.eff_date);
            if (!store_batch(done) ||
                (using_da0789() && effdate_save_doc(effective.c_str(), run.kind == 'P' ? "001" : "002") < 0)) {
                p.fault = "batch_file_failed";
                posted = false;
            } else {
                run.batch = done;
            }
        }
        if (posted && all.commit() < 0) {
            p.fault = "posting_failed";
            posted = false;
        }
    }
    for (const std::string& f : p.files) file_remove(f);
    if (!posted) {
        log_line("syslog_error", "batch", batch, "error", fmsg(p.fault.empty() ? "posting_failed" : p.fault));
        mark_state(run, ' ');
        fpopmsg("batch_not_posted", batch, fmsg(p.fault.empty() ? "posting_failed" : p.fault));
        return false;
    }
    log_line("syslog_post", "batch", batch, "count", static_cast<int>(items.size()), "posting_no", p.posting_no);
    print_after(run, items);
    fpopmsg("batch_posted", batch, p.posting_no);
    return true;
}
