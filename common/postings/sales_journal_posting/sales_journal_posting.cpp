#include "common/postings/sales_journal_posting/sales_journal_posting.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currencies.h"
#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/ledger_services/contra_accounts.h"
#include "common/postings/letter_posting/letter_posting.h"
#include "common/ledgers/nominal_posting/nominal_posting.h"
#include "common/ledgers/posting_file/posting_file.h"
#include "common/ledgers/posting_file/posting_file_set.h"
#include "common/ledgers/posting_file/posting_summary.h"
#include "common/postings/sales_invoice_posting/invoice_rows.h"
#include "common/postings/sales_ledger_items/transaction_xrefs.h"
#include "common/ledgers/vat_register/vat_registers.h"
#include "extensions/sales.h"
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
#include "platform/print/runlog.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/sequence_keys.h"
#include "records/catalogue/system_keys.h"
#include "records/lists/linked_list.h"
#include "records/services/record_services.h"
#include "records/services/using.h"
#include "records/tables/sales_cash_io.h"
#include "tables/cash.h"
#include "tables/ledger_services.h"
#include "tables/sales_journal.h"
#include "tables/sales_ledger.h"

static_assert(sizeof(sljrn_row) == SLCASH_NATIVE_LENGTH);
static_assert(sizeof(slitem_x) == 187);
static_assert(sljrn_allocation_at(SLJRN_ITEMS) + 8 <= 784 && sljrn_item_at(SLJRN_ITEMS) + 12 <= 534);

namespace {

constexpr int kItemFile = 76;  // slitem.m
constexpr int kItemExt = 187;
constexpr int kLineKey = 30;   // the transaction key and the line suffix
// The slot of the run's own handles of sljrn.m, slitem.m and slinvx.m,
// closed at its end: not the slots its callers write the journals through.
constexpr int kSlot = 3;

using row_bytes = std::vector<char>;

std::string pad(std::string_view text, size_t width) {
    std::string s(text.substr(0, std::min(text.size(), width)));
    s.resize(width, ' ');
    return s;
}

std::string rtrimmed(std::string_view text) { return std::string(rtrim(text)); }
std::string shown(std::string_view text) { return std::string(trim(text)); }

std::string key_value(const char* name) {
    const char* v = syskey_value(name);
    return rtrimmed(v ? v : "");
}


std::string fmt(const char* format, double value) {
    char s[64];
    std::snprintf(s, sizeof s, format, value);
    return s;
}

std::string fmt_count(int value) {
    char s[32];
    std::snprintf(s, sizeof s, "%10d", value);
    return s;
}

std::string text_at(const row_bytes& row, int offset, int width) { return rtrimmed(row_text_at(row.data(), offset, width)); }
double double_at(const row_bytes& row, int offset) { return row_double_at(row.data(), offset); }

// ---------------------------------------------------------------- run state

struct settings {
    bool contra_mode = true;  // INTPHASE not 4
    bool nl_post = false;
    bool multi_company = false;
    bool detailed = true;     // SLCONTPOST other than "BATCH"
    bool contra_items = false;  // SLCONTMETH 1, 2 or 5
    bool bills = false;       // CM_INSTAL "YES"
    int local_dec = 2;
    std::string sl_period, nl_period, nl_year, control, journal, base_currency, currtype;
    std::string vat_mode = "NONE", vat_rounding = "NONE", pending_vat;
    bool vat_sequence = false;
};

struct run_state {
    settings s;
    std::string batch;  // six characters
    std::string company_letter;
    std::string today, batch_date;
    std::string group;
    std::string period_flag = " ";
    int transactions = 0;
    int errors = 0;
    double total = 0;
    int jrn = -1, items = -1, invx = -1;  // the catalogue's
    dbi_handle cust, cecont, nlmast;
    // Contra mode: the summary and the set of per-period files.
    ll_list summary{};
    bool summary_made = false;
    postfile_set files{};
    postfile_names names{};
    std::string base_name, header_current, header_other;
    // Fixed-account mode: the one work file.
    nl_posting_writer single;
    std::string single_path;
    bool single_open = false;
    // VAT registers: the moved amounts by VAT code and their nominal rows.
    ll_list vat_summary{};
    ll_list vat_rows{};
    bool vat_lists = false;
    row_bytes last_row = row_bytes(SLCASH_NATIVE_LENGTH);  // the journal row last read
    std::string failure;  // what the run log says of the fault that failed the run
};

// A failed write, or a refusal that cannot be taken back alone: the run's
// transaction is aborted, nothing of the batch is kept. Keeps text for the
// run log and answers -1, the status every step passes back up.
int run_fail(run_state& r, std::string text) {
    r.failure = std::move(text);
    return -1;
}

// ---------------------------------------------------------------- posting lines

nl_posting_header contra_header(const run_state& r, const char* period_flag) {
    nl_posting_header h{};
    field_set(h.reference, r.batch);
    field_set(h.batch_date, r.today);
    field_set(h.description, "S/L journal batch");
    field_set(h.consolidate, "N");
    field_set(h.year_indicator, period_flag);
    field_set(h.journal_on_failure, "Y");
    field_set(h.future_periods, " ");
    field_set(h.batch_reference, r.group);
    return h;
}

// One posting line: code, reference, amounts, the line's year, period and
// transaction date, its currency and the analysis codes of detail lines.
struct posting {
    std::string code, reference, year, period, date, currency;
    double base = 0, amount = 0;
    double rate = 1;
    std::string op = "/";
    bool analysis = false;
};

// Writes one posting line into the file of its year and period (contra
// mode) or into the one work file. false when it could not be written.
bool posting_line(run_state& r, const posting& p) {
    nl_posting_line line{};
    field_set(line.nlcode, p.code);
    field_set(line.journal_no, p.reference);
    field_set(line.journal_date, r.batch_date);
    field_set(line.journal_desc, fmsg("journal_post").substr(0, 20));
    line.journal_value = p.base;
    field_set(line.direct, "N");
    field_set(line.origin, "SJ");
    field_set(line.period_from, r.s.nl_period);
    line.journal_tran = p.amount;
    line.journal_rept = 0;
    field_set(line.currency, p.currency);
    field_set(line.currency_type, r.s.currtype);
    field_set(line.rate_indicator, "O");
    if (using_da0659()) {
        line.rate = 0;
    } else {
        line.rate = p.rate;
        field_set(line.rate_operator, p.op);
    }
    line.form = NLPF_SHORT;
    // With rates on the documents every line is followed by the rates of
    // the document last settled, as the items' updates leave them in the
    // shared rate record.
    nl_posting_emu e{};
    if (using_da0659()) {
        const rate_record& rates = curr_last_rate();
        e.txn_rate1 = rates.rate;
        e.txn_rate2 = rates.cross_rate;
        field_set(e.txn_op1, field_text(rates.op));
        field_set(e.txn_op2, field_text(rates.cross_op));
    }
    if (!r.s.contra_mode) {
        field_set(line.period_to, r.s.sl_period);
        field_set(line.transaction_date, r.today);
        return nlpf_put_posting(&r.single, line, using_da0659() ? &e : nullptr, nullptr) == 0;
    }
    const std::string period = p.period.empty() ? r.s.sl_period : two_digit_period(p.period);
    field_set(line.period_to, period);
    field_set(line.transaction_date, p.date.empty() ? r.batch_date : p.date);
    if (p.analysis) {
        for (int c = 0; c < 3; ++c) field_set(line.analysis[c], text_at(r.last_row, SLJRN_ANALYSIS[c], 11));
        line.form = NLPF_LONG;
    }
    int pi = 0, yi = 0;
    const std::string year = p.year.empty() ? "  " : p.year;
    if (postfile_open(r.s.nl_year.c_str(), year.c_str(), period.c_str(), r.header_current.c_str(),
                      r.header_other.c_str(), &r.files, &r.names, &pi, &yi, r.base_name.c_str()) != -1)
        return false;
    std::string text, emu;
    if (nlpf_detail_text(line, &text) != 0) return false;
    if (using_da0659() && nlpf_emu_text(e, &emu) != 0) return false;
    return std::fputs((text + emu).c_str(), r.files.files[yi][pi]) >= 0;
}

// The lines of the summary (contra mode) or the two lines of the run total
// (fixed-account mode), then the VAT register's nominal rows.
bool end_lines(run_state& r) {
    if (r.s.contra_mode) {
        char kind[2], currency[4], year[5], period[3], field_a[9], field_b[11], op[2];
        char code[17], reference[11], date[9], c1[11], c2[11], c3[11];
        double base = 0, amount = 0, rate = 0;
        for (int first = 1;; first = 0) {
            field_a[0] = code[0] = reference[0] = date[0] = '\0';
            if (!cursum_next(&r.summary, first, kind, currency, &base, &amount, &rate, op, year, period, field_a, code,
                             reference, date, field_b, c1, c2, c3, r.s.detailed ? "" : "BATCH"))
                break;
            posting p;
            p.code = rtrimmed(code);
            p.reference = rtrimmed(reference);
            p.year = rtrimmed(year);
            p.period = rtrimmed(period);
            p.date = rtrimmed(field_a);
            p.base = base;
            p.amount = amount;
            p.rate = 1.0;
            p.op = "/";
            p.analysis = r.s.detailed;
            if (!posting_line(r, p)) return false;
        }
    } else {
        posting control;
        control.code = r.s.control;
        control.reference = r.batch;
        control.base = control.amount = r.total;
        control.op = "*";
        posting journal = control;
        journal.code = r.s.journal;
        journal.base = journal.amount = -r.total;
        if (!posting_line(r, control) || !posting_line(r, journal)) return false;
    }
    if (!r.vat_lists) return true;
    for (int first = 1;; first = 0) {
        vatreg_nl_row row{};
        if (!ll_read0(&r.vat_rows, first ? 'F' : 'N', &row)) break;
        posting p;
        p.code = rtrimmed(std::string_view(row.key + 4, 16));
        p.year = rtrimmed(std::string_view(row.key + 20, 4));
        p.period = rtrimmed(std::string_view(row.key + 24, 2));
        p.reference = rtrimmed(std::string_view(row.key + 26, 10));
        p.date = r.s.detailed ? rtrimmed(field_text(row.date)) : "";
        p.base = row.amount1;
        p.amount = row.amount2;
        p.rate = row.rate;
        p.op = rtrimmed(field_text(row.op));
        if (!posting_line(r, p)) return false;
    }
    return true;
}

// Closes the work files and posts them. false when one was refused without
// becoming a held journal (the batch is then not posted at all).
bool post_files(run_state& r) {
    std::vector<std::string> paths;
    if (r.s.contra_mode) {
        for (auto& row : r.files.files)
            for (std::FILE* f : row)
                if (f && std::fflush(f) != 0) return false;
        postfile_close_all(&r.files);
        for (int y = 0; y < POSTFILE_YEARS; ++y)
            for (int p = 0; p < POSTFILE_PERIODS; ++p)
                if (r.names.names[y][p][0]) paths.push_back(r.names.names[y][p]);
    } else {
        if (nlpf_finish(&r.single) != 0) return false;
        r.single_open = false;
        paths.push_back(r.single_path);
    }
    // Every item of the batch is written by now: the clerk is told once
    // the run's transaction has ended, so that no other clerk's write
    // waits for this key.
    fpopmsg_after_end("posting_to_nl", {});
    for (const std::string& path : paths) {
        if (nl_post_file(path.c_str(), "") == 0) continue;
        const std::string journal = rtrimmed(nl_post_last_journal());
        if (journal.empty()) {
            printfld("run_error", "error_text", fmsg("posting_to_nl_fail", path));
            return false;
        }
        printfld("run_error", "error_text", fmsg("posting_held_journal", path, journal));
    }
    return true;
}

void remove_files(run_state& r) {
    if (r.s.contra_mode) {
        postfile_close_all(&r.files);
        for (int y = 0; y < POSTFILE_YEARS; ++y)
            for (int p = 0; p < POSTFILE_PERIODS; ++p)
                if (r.names.names[y][p][0]) file_remove(r.names.names[y][p]);
    } else if (r.single_open) {
        nlpf_finish(&r.single);
        r.single_open = false;
        file_remove(r.single_path);
    }
}

// ---------------------------------------------------------------- one transaction

struct allocation {
    int line = 0;     // index into the transaction's lines
    int slot = 0;     // 1 to 30
    std::string reference;
    double amount = 0;  // rounded to LOCALDEC
};

struct transaction {
    std::string key;  // 24 characters
    std::string account, reference;
    std::vector<row_bytes> lines;
    std::vector<std::string> line_keys;
    std::string currency;
    int decimals = 2;
    std::string customer_contra;
    std::string control, journal;  // of the contra row (contra mode)
    std::string posting_reference;
    std::string item_control;      // the first control account of its items
    std::vector<allocation> allocations;
};

std::string item_key(const std::string& account, const std::string& reference) {
    return pad(account, 8) + pad(reference, 10);
}

// Reads an item with its extension columns (every installed one) on the
// run's handle. The status.
int read_item(run_state& r, const std::string& key, int lock, slitem_row* item, slitem_x* x) {
    char k[RECORD_KEY_MAX + 1] = {};
    std::memcpy(k, key.data(), key.size());
    *item = slitem_row{};
    *x = slitem_x{};
    FXMarkColumns(kItemFile, -1);
    FileReadx(kItemFile, -1, r.items, 'D', 1, k, lock, item, x, 0, static_cast<int>(sizeof *item), kItemExt);
    return errcode;
}

bool item_writes_extension() { return using_da0167() || using_da0370() || using_da0659() || using_da0659_da0814(); }

// Reads the transaction's lines with lock. false when one is held by
// another user (every lock taken is given back).
bool read_lines(run_state& r, transaction& t) {
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s/001", t.key.c_str());
    row_bytes row(SLCASH_NATIVE_LENGTH);
    slcash_read(r.jrn, k, 1, row.data(), nullptr, 0);
    if (errcode < 0) return false;
    t.lines.push_back(row);
    t.line_keys.emplace_back(k, strnlen(k, kLineKey));
    for (;;) {
        char next[RECORD_KEY_MAX + 1] = {};
        std::memcpy(next, t.line_keys.back().data(), t.line_keys.back().size());
        if (dbi_read(r.jrn, DBI_NEXT, next, 1, 0, nullptr, 0) < 0 || std::memcmp(next, t.key.data(), 24) != 0) break;
        slcash_read(r.jrn, next, 1, row.data(), nullptr, 0);
        if (errcode < 0) {
            dbi_unlock(r.jrn, 0);
            return false;
        }
        t.lines.push_back(row);
        t.line_keys.emplace_back(next, strnlen(next, kLineKey));
    }
    return true;
}

void release(run_state& r) {
    dbi_unlock(r.jrn, 0);
    dbi_unlock(r.items, 0);
}

enum class outcome { posted, skipped, failed };

// The check pass: every item named must be open, and no allocation larger
// than what is open of it. Items are read with lock, so that no other
// posting changes them between this check and the update. Nothing is
// written here.
bool check_items(run_state& r, transaction& t) {
    // What the transaction allocates to each item so far: two allocations
    // to one item together must not be more than is open of it.
    std::map<std::string, double> allocated;
    for (size_t l = 0; l < t.lines.size(); ++l) {
        for (int p = 1; p <= SLJRN_ITEMS; ++p) {
            const std::string reference = text_at(t.lines[l], sljrn_item_at(p), 11);
            if (reference.empty()) continue;
            slitem_row item{};
            slitem_x x{};
            const int st = read_item(r, item_key(t.account, reference), 1, &item, &x);
            if (st == LOCKED) {
                printfld("run_error", "error_text", fmsg("item_locked", shown(t.account), reference));
                return false;
            }
            if (st < 0 || field_text(item.status).starts_with("C")) {
                printfld("no_open_item", "customer_no_open", shown(t.account), "item_no_open", reference);
                ++r.errors;
                return false;
            }
            const std::string control = rtrimmed(field_text(item.control_account));
            if (t.item_control.empty() && !control.empty()) t.item_control = control;
            const double amount = pellround(double_at(t.lines[l], sljrn_allocation_at(p)), r.s.local_dec, 0);
            const double open = pellround(item.outstanding, r.s.local_dec, 0);
            double& total = allocated[reference];
            total = pellround(total + amount, r.s.local_dec, 0);
            if ((open > 0 && total > open) || (open < 0 && total < open)) {
                printfld("amount_exceeded", "customer_num", shown(t.account), "item_num", shown(t.reference));
                ++r.errors;
                return false;
            }
            t.allocations.push_back({static_cast<int>(l), p, reference, amount});
        }
    }
    return true;
}

// The VAT register entries of the items whose VAT waits for payment. A
// refusal before anything was moved rejects the transaction; after an
// entry was moved it cannot be taken back alone and fails the run. 1 when
// the transaction goes on, 0 when it is rejected, -1 when the run fails.
int vat_entries(run_state& r, transaction& t) {
    if (!using_da0370()) return 1;
    int moved = 0;
    for (const allocation& a : t.allocations) {
        slitem_row item{};
        slitem_x x{};
        if (read_item(r, item_key(t.account, a.reference), 1, &item, &x) < 0) continue;
        if (x.vat_type[0] != 'P') continue;
        const row_bytes& line = t.lines[static_cast<size_t>(a.line)];
        const std::string date = text_at(line, SLJRN_POSTING_DATE, 9);
        const std::string period = text_at(line, SLJRN_PERIOD, 3);
        const std::string year = text_at(line, SLJRN_YEAR, 5);
        int result = VATREG_POST_OK;
        const int effect = vatreg_post(&item, a.amount, a.reference.c_str(), r.s.vat_mode.c_str(), t.account.c_str(),
                                       t.currency.c_str(), "SL", r.s.local_dec, t.decimals, r.s.vat_sequence ? 1 : 0,
                                       date.c_str(), period.c_str(), year.c_str(), r.s.pending_vat.c_str(),
                                       r.s.vat_rounding.c_str(), &result, &r.vat_summary, &x, r.batch.c_str());
        if (result == VATREG_POST_WRITE_FAILED) return run_fail(r, fmsg("vat_register_failed", shown(t.reference)));
        if (result == VATREG_POST_DATE_REFUSED) {
            printfld("vat_protocol", "error_message", fmsg("bad_vat_protocol"));
            ++r.errors;
            if (moved > 0) return run_fail(r, fmsg("vat_register_failed", shown(t.reference)));
            return 0;
        }
        if (result == VATREG_POST_BAD_CODE) printfld("vat_protocol", "error_message", fmsg("invalid_vat_codes"));
        if (result == VATREG_POST_NO_ACCOUNT) printfld("vat_protocol", "error_message", fmsg("invalid_pending"));
        if (effect) ++moved;
        vatreg_nl_summary(&r.vat_rows, &r.vat_summary, year.c_str(), period.c_str(), date.c_str(), t.currency.c_str(),
                          "/", 1.0, t.posting_reference.c_str());
    }
    return 1;
}

// Adds an entry of the summary: +amount under account.
void summary_add(run_state& r, const transaction& t, const row_bytes& line, const std::string& account, double amount) {
    const std::string year = text_at(line, SLJRN_YEAR, 5);
    cursum_add(&r.summary, "1", "", amount, amount, 1.0, "/", last_two(year).c_str(),
               text_at(line, SLJRN_PERIOD, 3).c_str(), text_at(line, SLJRN_POSTING_DATE, 9).c_str(), account.c_str(),
               t.posting_reference.c_str(), r.batch_date.c_str(), r.s.detailed ? t.account.c_str() : "", "", "", "");
}

// The summary pass (contra mode): each allocation from the item's control
// account to the transaction's journal account.
void summary_pass(run_state& r, transaction& t, std::string* fallback_out) {
    std::string fallback = t.control;
    const std::string own_contra = text_at(t.lines.front(), SLJRN_CONTRA_CODE, 4);
    for (const allocation& a : t.allocations) {
        slitem_row item{};
        slitem_x x{};
        if (read_item(r, item_key(t.account, a.reference), 1, &item, &x) < 0) continue;
        if (field_text(item.status).starts_with("C")) continue;
        const std::string type = rtrimmed(field_text(item.item_type));
        const bool cash_like = type == "CSH" || type == "REF" || type == "JRN";
        std::string control = rtrimmed(field_text(item.control_account));
        const std::string item_contra = rtrimmed(row_text_at(&item, sl_item::CONTRA, 4));
        if (r.s.nl_post && r.s.contra_items && (!own_contra.empty() || !item_contra.empty())) {
            cecont_row row{};
            if (contra_read("R", t.customer_contra.c_str(), item_contra.c_str(), t.currency.c_str(), &row, nullptr,
                            r.cecont.get(), "C") == -1) {
                char ca[20], ja[20];
                std::snprintf(ca, sizeof ca, "%-16.16s", std::string(rtrim(field_text(row.control_account))).c_str());
                std::snprintf(ja, sizeof ja, "%-16.16s", std::string(rtrim(field_text(row.journal_account))).c_str());
                if (mc_code_check(r.nlmast.get(), "YES", ca, r.company_letter.c_str(), r.s.multi_company ? "YES" : "NO") == -1 &&
                    mc_code_check(r.nlmast.get(), "YES", ja, r.company_letter.c_str(), r.s.multi_company ? "YES" : "NO") == -1) {
                    if (own_contra.empty()) fallback = rtrimmed(ca);
                    if (cash_like) control = rtrimmed(ca);
                }
            }
        } else if (cash_like) {
            control = fallback;
        }
        if (control.empty()) control = fallback;
        if (using_da0417() && type == "COP" && item.outstanding < 0) control = fallback;
        const row_bytes& line = t.lines[static_cast<size_t>(a.line)];
        summary_add(r, t, line, control, a.amount);
        summary_add(r, t, line, t.journal, -a.amount);
    }
    *fallback_out = fallback;
}

// The journal's own item, type "JRN". 0, or -1 when its write failed the run.
int write_journal_item(run_state& r, transaction& t, const std::string& fallback) {
    const row_bytes& first = t.lines.front();
    char item[sizeof(slitem_row)] = {};
    std::snprintf(item, 19, "%-8.8s%-10.10s", t.account.c_str(), t.reference.c_str());
    const double open = double_at(first, SLJRN_OPEN_AMOUNT);
    const bool open_left = pellround(open, r.s.local_dec, 0) != 0;
    row_text_put(item, sl_item::ORDER_REF, 11, text_at(first, SLJRN_SECOND_REFERENCE, 12));
    row_text_put(item, sl_item::DATE, 10, r.batch_date);
    row_text_put(item, sl_item::DUE_DATE, 10, r.batch_date);
    row_text_put(item, sl_item::TYPE, 4, "JRN");
    row_double_put(item, sl_item::AMOUNT, double_at(first, SLJRN_BASE_AMOUNT));
    row_double_put(item, sl_item::CURRENCY_AMOUNT, double_at(first, SLJRN_CURRENCY_AMOUNT));
    row_double_put(item, sl_item::OUTSTANDING, open_left ? open : 0);
    row_double_put(item, sl_item::OUTSTANDING_CUR, open_left ? double_at(first, SLJRN_CURRENCY_AMOUNT) : 0);
    row_text_put(item, sl_item::STATUS, 2, open_left ? "O" : "C");
    row_text_put(item, sl_item::CURRENCY, 4, t.currency);
    // Seven analysis fields: four of 10, two of 8 characters, one of 1.
    constexpr int item_codes[7] = {172, 183, 194, 205, 216, 225, 234};
    constexpr int widths[7] = {11, 11, 11, 11, 9, 9, 1};
    for (int c = 0; c < 7; ++c) {
        if (widths[c] == 1) item[item_codes[c]] = first[static_cast<size_t>(SLJRN_ANALYSIS[c])];
        else row_text_put(item, item_codes[c], widths[c], text_at(first, SLJRN_ANALYSIS[c], widths[c]));
    }
    std::memcpy(item + sl_item::ACCOUNT2, pad(t.account, 8).data(), 8);
    char day[12];
    std::snprintf(day, sizeof day, "%8ld", datchk(r.batch_date));
    row_text_put(item, sl_item::DAY_NUMBER, 9, day);
    row_text_put(item, sl_item::GROUP, 11, r.group);
    const std::string posting_date = text_at(first, SLJRN_POSTING_DATE, 9);
    if (r.s.contra_mode) {
        row_text_put(item, sl_item::CONTRA, 4, text_at(first, SLJRN_CONTRA_CODE, 4));
        row_text_put(item, sl_item::POSTING_DATE, 9, posting_date);
        row_text_put(item, sl_item::PERIOD, 3, text_at(first, SLJRN_PERIOD, 3));
        row_text_put(item, sl_item::YEAR, 5, text_at(first, SLJRN_YEAR, 5));
        row_text_put(item, sl_item::CONTROL, 17, t.item_control.empty() ? fallback : t.item_control);
    }
    slitem_x x{};
    if (r.s.contra_mode && using_da0659()) {
        const char* fixed = curr_pair_fixed(r.s.base_currency.c_str(), t.currency.c_str(), posting_date.c_str());
        row_text_put(item, sl_item::RATE_FIXED, 2, fixed && fixed[0] == 'Y' ? "F" : " ");
        sl_item_set_rates(*reinterpret_cast<const slitem_row*>(item), x, r.s.base_currency.c_str());
    }
    if (using_da0370()) {
        field_set(x.vat_type, "N");
        field_set(x.vat_register, "");
        field_set(x.vat_protocol, "");
    }
    if (using_da0167() && !open_left) field_set(x.date_closed, text_at(first, SLJRN_DATE, 10));
    int st = 0;
    if (item_writes_extension()) {
        FXMarkColumns(kItemFile, -1);
        FileWritex(kItemFile, -1, r.items, item, &x, 0, static_cast<int>(sizeof item), kItemExt);
        st = errcode;
    } else {
        st = AWrite(r.items, item, static_cast<int>(sizeof item), 0);
    }
    if (st < 0) return run_fail(r, fmsg("item_write_failed", shown(t.reference), st));
    return 0;
}

// The update pass: each allocated item reduced, closed when nothing is
// open, its letters settled and its slinvx.m row erased when closed. 0, or
// -1 when a write failed the run.
int update_items(run_state& r, transaction& t) {
    const bool base_currency = t.currency.empty();
    for (const allocation& a : t.allocations) {
        const std::string key = item_key(t.account, a.reference);
        slitem_row item{};
        slitem_x x{};
        const int st = read_item(r, key, 1, &item, &x);
        if (st < 0) {
            const std::string text = fmsg("system_key_error", key, st);
            printfld("system_error", "error_message1", text, "error_message2", fmsg("journal_post_aborted"));
            poplist({text, fmsg("cash_post_aborted"), fmsg("press_return")});
            dbi_abortx();
            aborterr(fmsg("journal_post_aborted"));
        }
        if (using_da0659()) {
            const std::string op1(field_text(x.exop1)), op2(field_text(x.exop2));
            curr_convert_with_rates(r.s.base_currency.c_str(), rtrimmed(field_text(item.currency)).c_str(), x.exrate1,
                                    op1.c_str(), x.exrate2, op2.c_str(),
                                    text_at(t.lines[static_cast<size_t>(a.line)], SLJRN_POSTING_DATE, 9).c_str(), "", 0,
                                    0);
        }
        const double open_before_cur = item.outstanding_currency;
        item.outstanding = pellround(item.outstanding - a.amount, r.s.local_dec, 0);
        if (base_currency) {
            item.outstanding_currency = item.outstanding;
        } else if (item.base_amount != 0) {
            item.outstanding_currency =
                pellround(item.outstanding / item.base_amount * item.currency_amount, t.decimals, 0);
        } else {
            item.outstanding = item.outstanding_currency = 0;
        }
        double allocated_cur = a.amount;
        if (using_da0659_da0814()) {
            allocated_cur = base_currency ? a.amount : open_before_cur - item.outstanding_currency;
            if (field_text(x.mc_extension).starts_with("Y")) {
                const double booked = item.currency_amount;
                x.trn_uamount = booked != 0 && x.trn_amount != 0
                                    ? pellround(item.outstanding_currency / booked * x.trn_amount,
                                                curr_decimals(rtrimmed(field_text(x.trn_currency)).c_str()), 0)
                                    : 0;
            }
        }
        const std::string type = rtrimmed(field_text(item.item_type));
        bool closed = false;
        const row_bytes& line = t.lines[static_cast<size_t>(a.line)];
        if (r.s.bills && type != "COP") {
            // Bills of exchange: an item held as a bill closes once nothing
            // is open; any other with a positive booked amount closes, and
            // so does its bill where it has one, which moves the amount
            // between the item's control account and the customer's "CA"
            // account; a credit stays open. An item without a bill moves
            // nothing more than its allocation.
            char* bytes = reinterpret_cast<char*>(&item);
            if (bytes[sl_item::BILL_FLAG] == 'H') {
                closed = item.outstanding == 0;
            } else if (item.outstanding == 0 && item.base_amount > 0) {
                closed = true;
                const std::string control = rtrimmed(field_text(item.control_account));
                char ca[20] = {};
                contra_code_get("R", t.customer_contra.c_str(), rtrimmed(row_text_at(&item, sl_item::CONTRA, 4)).c_str(),
                                t.currency.c_str(), "CA", ca);
                const int bill = cm_letter_close(key.c_str(), control.c_str(), rtrimmed(ca).c_str());
                if (bill < 0) return run_fail(r, fmsg("bill_close_failed", a.reference, errcode));
                if (bill == 1) {
                    bytes[sl_item::BILL_FLAG] = 'C';
                    if (r.s.contra_mode && r.s.nl_post) {
                        summary_add(r, t, line, control, -item.base_amount);
                        summary_add(r, t, line, rtrimmed(ca), item.base_amount);
                    }
                }
            }
        } else {
            closed = item.outstanding == 0;
        }
        field_set(item.status, closed ? "C" : "O");
        if (closed && using_da0167()) field_set(x.date_closed, text_at(line, SLJRN_DATE, 10));
        if (r.s.bills && using_da0417() && cm_invoice_has_letters(key.c_str(), "R") == -1 &&
            cm_letters_apply_payment(key.c_str(), a.amount, r.s.local_dec, "RJ", allocated_cur, t.currency.c_str()) == -2)
            return run_fail(r, fmsg("letters_failed", a.reference));
        if (closed) {
            char k[RECORD_KEY_MAX + 1] = {};
            std::memcpy(k, key.data(), key.size());
            // The index row is held only while another posting erases it:
            // waited for as every row lock is.
            row_lock_policy policy;
            policy.give_up = [&] { printfld("run_error", "error_text", fmsg("index_locked", rtrimmed(key))); };
            const int found = wait_for_row_lock(r.invx, DBI_EQUAL, k, 1, nullptr, 0, policy);
            if (found >= 0 && AErase(r.invx) < 0) return run_fail(r, fmsg("index_erase_failed", a.reference, errcode));
            if (found < 0 && found != MISSING && found != ENDFILE)
                return run_fail(r, fmsg("index_erase_failed", a.reference, found));
            dbi_unlock(r.invx, 0);
        }
        int ws = 0;
        if (item_writes_extension()) {
            FXMarkColumns(kItemFile, -1);
            FileRewritex(kItemFile, -1, r.items, &item, &x, nullptr, static_cast<int>(sizeof item), kItemExt);
            ws = errcode;
        } else {
            ws = ARewrite(r.items, &item, static_cast<int>(sizeof item), 0);
        }
        if (ws < 0) return run_fail(r, fmsg("item_write_failed", a.reference, ws));
    }
    return 0;
}

// The lines marked posted with the batch date (and in contra mode the
// transaction's control account). 0, or -1 when a rewrite failed the run.
int mark_lines(run_state& r, transaction& t) {
    for (size_t l = 0; l < t.lines.size(); ++l) {
        row_bytes& line = t.lines[l];
        char k[RECORD_KEY_MAX + 1] = {};
        std::memcpy(k, t.line_keys[l].data(), t.line_keys[l].size());
        row_bytes current(SLCASH_NATIVE_LENGTH);
        slcash_read(r.jrn, k, 1, current.data(), nullptr, 0);
        if (errcode < 0) return run_fail(r, fmsg("journal_rewrite_failed", t.line_keys[l], errcode));
        row_text_put(line.data(), SLJRN_DATE, 10, r.batch_date);
        row_text_put(line.data(), SLJRN_POSTED, 2, "Y");
        if (r.s.contra_mode) row_text_put(line.data(), SLJRN_CONTROL_ACCOUNT, 17, t.control);
        slcash_rewrite(r.jrn, line.data(), nullptr, 0);
        if (errcode < 0) return run_fail(r, fmsg("journal_rewrite_failed", t.line_keys[l], errcode));
    }
    return 0;
}

// Posts one transaction whose first line is key (24 characters). Every
// check comes before the first write, so that a rejected transaction
// leaves nothing; a failed write fails the run (outcome::failed, the
// reason in r.failure) and the transaction goes no further.
outcome post_transaction(run_state& r, const std::string& key) {
    transaction t;
    t.key = key;
    t.account = key.substr(6, 8);
    t.reference = key.substr(14, 10);
    if (!read_lines(r, t)) {
        printfld("run_error", "error_text", fmsg("journal_locked", shown(t.account), shown(t.reference)));
        release(r);
        return outcome::skipped;
    }
    const row_bytes& first = t.lines.front();
    r.last_row = first;
    const char posted = static_cast<char>(std::toupper(static_cast<unsigned char>(first[SLJRN_POSTED])));
    if (r.s.contra_mode ? posted != 'N' : posted == 'Y') {
        release(r);
        return outcome::skipped;
    }
    slcust_row cust{};
    if (r.s.contra_mode) {
        char ck[32];
        std::snprintf(ck, sizeof ck, "%-8.8s", t.account.c_str());
        if (ARead(r.cust.get(), DBI_EQUAL, ck, 1, 0, &cust, sizeof cust) < 0) {
            printlog(fmsg("cust_err", shown(t.account)));
            release(r);
            return outcome::skipped;
        }
        t.customer_contra = rtrimmed(field_text(cust.control_category));
    }
    ++r.transactions;
    {
        slitem_row own{};
        slitem_x x{};
        if (read_item(r, item_key(t.account, t.reference), 0, &own, &x) >= 0) {
            printfld("duplicate", "item_duplicate", shown(t.account), "customer_duplicate", shown(t.reference));
            ++r.errors;
            release(r);
            return outcome::skipped;
        }
    }
    t.currency = text_at(first, SLJRN_CURRENCY, 4);
    t.decimals = t.currency.empty() ? r.s.local_dec : currency_decimals(cencur_file(0, 0), t.currency.c_str());
    t.posting_reference = r.s.contra_mode && r.s.detailed ? pad(t.reference, 10) : r.batch;
    if (r.s.contra_mode && r.s.nl_post) {
        cecont_row row{};
        const std::string code = text_at(first, SLJRN_CONTRA_CODE, 4);
        if (contra_read_plain("R", t.customer_contra.c_str(), code.c_str(), t.currency.c_str(), &row, r.cecont.get()) != -1) {
            printlog(fmsg("control_err", code, t.currency));
            release(r);
            return outcome::skipped;
        }
        char ca[20], ja[20];
        std::snprintf(ca, sizeof ca, "%-16.16s", std::string(rtrim(field_text(row.control_account))).c_str());
        std::snprintf(ja, sizeof ja, "%-16.16s", std::string(rtrim(field_text(row.journal_account))).c_str());
        const char* mc = r.s.multi_company ? "YES" : "NO";
        if (mc_code_check_log(r.nlmast.get(), "YES", ca, r.company_letter.c_str(), mc) != -1 ||
            mc_code_check_log(r.nlmast.get(), "YES", ja, r.company_letter.c_str(), mc) != -1) {
            release(r);
            return outcome::skipped;
        }
        t.control = rtrimmed(ca);
        t.journal = rtrimmed(ja);
    }
    const int vat = check_items(r, t) ? vat_entries(r, t) : 0;
    if (vat < 0) return outcome::failed;
    if (vat == 0) {
        release(r);
        return outcome::skipped;
    }

    // From here on the transaction is written whole or the run fails.
    std::string fallback = t.control;
    if (r.s.contra_mode) summary_pass(r, t, &fallback);
    if (write_journal_item(r, t, fallback) < 0) return outcome::failed;
    if (sl_jrn_line(r.jrn, t.key.c_str(), r.items) != 0) {
        run_fail(r, fmsg("xref_write_failed", shown(t.reference), errcode));
        return outcome::failed;
    }
    r.total = pellround(r.total + double_at(first, SLJRN_BASE_AMOUNT), r.s.local_dec, 0);
    // What stays open on the journal's own item moves the control account
    // as well, so that it follows the customer's items: the allocations
    // took their own amounts off it above, and taking them off again here
    // would leave it wrong by their sum.
    const double open = double_at(first, SLJRN_OPEN_AMOUNT);
    if (r.s.contra_mode && pellround(open, r.s.local_dec, 0) != 0) {
        const double d = pellround(open, r.s.local_dec, 0);
        summary_add(r, t, first, t.journal, d);
        summary_add(r, t, first, t.control, -d);
    }
    if (update_items(r, t) < 0 || mark_lines(r, t) < 0) return outcome::failed;
    release(r);
    return outcome::posted;
}

// ---------------------------------------------------------------- set-up and end

settings read_settings() {
    settings s;
    s.contra_mode = intphase_check();  // true unless INTPHASE is 4
    s.local_dec = syskey_exists("LOCALDEC") ? syskey_int("LOCALDEC", "") : 2;
    s.sl_period = two_digit_period(key_value("SLPERIOD"));
    s.nl_period = two_digit_period(key_value("NLPERIOD"));
    s.multi_company = key_value("SLMULTCOMP") == "YES";
    s.nl_post = key_value("NL_INSTAL") == "YES" && key_value("SLNLPOST") == "YES";
    s.control = key_value("SLNLCONTRL");
    s.journal = key_value("SLNLJRNACC");
    s.nl_year = key_value("NLYEAR");
    s.base_currency = key_value("BASECURR");
    s.currtype = key_value("SLCURRTYPE");
    s.detailed = key_value("SLCONTPOST") != "BATCH";
    const std::string method = key_value("SLCONTMETH");
    s.contra_items = method == "1" || method == "2" || method == "5";
    s.bills = key_value("CM_INSTAL") == "YES";
    if (using_da0370()) {
        const std::string part = key_value("VATREGPART");
        s.vat_mode = part == "ALL" || part == "PART" || part == "END" ? part : "NONE";
        const std::string round = key_value("CEVATROUND");
        s.vat_rounding = round == "BASE" || round == "TRANSACTION" ? round : "NONE";
        s.vat_sequence = key_value("VATPROTSEQ") == "YES";
        s.pending_vat = key_value("CEPENDVAT");
    }
    return s;
}

// The run closes its tables before its commit; their scope closes them on
// any other way out.
void close_tables(run_state& r) {
    for (dbi_handle* h : {&r.cust, &r.cecont, &r.nlmast}) h->reset();
    FileClose(SLINVX_FILE, kSlot);
    FileClose(kItemFile, kSlot);
    FileClose(SLJRN_FILE, kSlot);
    r.invx = r.items = r.jrn = -1;
    cencur_file(2, 0);
}

void destroy_lists(run_state& r) {
    if (r.summary_made) ll_destroy(&r.summary);
    r.summary_made = false;
    if (r.vat_lists) {
        ll_destroy(&r.vat_summary);
        ll_destroy(&r.vat_rows);
    }
    r.vat_lists = false;
}

// An account of the fixed-account mode: with SLMULTCOMP the company letter
// first; it must be on the nominal master.
bool account_exists(run_state& r, std::string& account) {
    if (r.s.multi_company && !account.empty()) account[0] = r.batch[2];
    char key[32];
    std::snprintf(key, sizeof key, "%-16.16s", account.c_str());
    return !account.empty() && ARead(r.nlmast.get(), DBI_EQUAL, key, 1, 0, nullptr, 0) >= 0;
}

// The transaction keys of the batch, in key order: those that have a
// first line.
std::vector<std::string> transaction_keys(run_state& r) {
    std::vector<std::string> keys;
    char k[RECORD_KEY_MAX + 1] = {};
    std::memcpy(k, r.batch.data(), 6);
    dbi_read(r.jrn, DBI_EQUAL, k, 1, 0, nullptr, 0);
    while (dbi_read(r.jrn, DBI_NEXT, k, 1, 0, nullptr, 0) >= 0 && std::memcmp(k, r.batch.data(), 6) == 0)
        if (std::memcmp(k + SLJRN_SUFFIX, "/001", 4) == 0) keys.emplace_back(k, 24);
    return keys;
}

void show_totals(const run_state& r) {
    putfield("post_batch", "no_of_items", fmt_count(r.transactions), "total_amount", fmt("%20.5f", r.total));
    if (r.errors > 0) putfield("post_batch", "no_of_errors", fmt_count(r.errors));
}

}  // namespace

sl_jrn_outcome sl_jrn_post(const char* batch) {
    run_state r;
    char b[8];
    std::snprintf(b, sizeof b, "%-6.6s", batch ? batch : "");
    r.batch = b;
    r.company_letter = r.batch.substr(2, 1);
    app_context_scope app("sl", "journal_entry", 10);
    r.s = read_settings();
    gettime();
    r.today = sysdate;

    openform("post_batch");
    putfield("post_batch", "batch_no", r.batch);
    if (r.s.nl_post) {
        putfield("post_batch", "nlfile_msg", fmsg("nlfile_msg"));
        if (r.s.nl_period != r.s.sl_period)
            putfield("post_batch", "slper_nlper_diff", fmsg("slper_nlper_diff", r.s.nl_period, r.s.sl_period));
    }
    fkeys(fmsg("key_msg10"));
    allowkey({1, 9, 0});
    const int key = getkey();
    allowkey({0});
    if (key != 9) {
        closform("post_batch");
        setapp("sl", "journal_entry", 10);
        return SL_JRN_LEFT;
    }

    r.jrn = FileOpen(SLJRN_FILE, kSlot);
    r.items = FileOpen(kItemFile, kSlot);
    r.invx = FileOpen(SLINVX_FILE, kSlot);
    cencur_file(1, 0);
    if (r.s.contra_mode) AOpen(buildpath("SLFILESDD", "slcust.m").c_str(), "customer", 0, r.cust.out(), 0, 0);
    if (r.s.contra_mode && r.s.nl_post)
        AOpen(buildpath("CEFILESDD", "cecont.m").c_str(), "contra_account", 0, r.cecont.out(), 0, 0);
    if (r.jrn < 0 || r.items < 0 || r.invx < 0 || (r.s.contra_mode && !r.cust.ok()) ||
        (r.s.contra_mode && r.s.nl_post && !r.cecont.ok())) {
        close_tables(r);
        closform("post_batch");
        fpopmsg("tables_not_available", r.batch);
        setapp("sl", "journal_entry", 10);
        return SL_JRN_STOPPED;
    }

    dbi_transaction txn;
    if (txn.status() < 0) {
        close_tables(r);
        closform("post_batch");
        return SL_JRN_STOPPED;
    }
    // The batch's first row, read with lock: held by another user, the
    // batch is being posted there.
    {
        char k[RECORD_KEY_MAX + 1] = {};
        std::memcpy(k, r.batch.data(), 6);
        dbi_read(r.jrn, DBI_EQUAL, k, 1, 0, nullptr, 0);
        row_bytes row(SLCASH_NATIVE_LENGTH);
        if (dbi_read(r.jrn, DBI_NEXT, k, 1, 0, nullptr, 0) >= 0 && std::memcmp(k, r.batch.data(), 6) == 0) {
            slcash_read(r.jrn, k, 1, row.data(), nullptr, 0);
            if (errcode == LOCKED) {
                closform("post_batch");
                close_tables(r);
                txn.commit();
                fpopmsg("record_locked", r.batch);
                setapp("sl", "journal_entry", 10);
                return SL_JRN_LOCKED;
            }
            if (errcode >= 0) r.batch_date = text_at(row, SLJRN_DATE, 10);
        }
        dbi_unlock(r.jrn, 0);
    }
    if (r.batch_date.empty()) r.batch_date = r.today;

    int stop = 0;
    if (r.s.nl_post) {
        AOpen(buildpath("NLFILESDD", "nlmast.m").c_str(), "nl_master", 0, r.nlmast.out(), 0, 0);
        if (!r.nlmast.ok()) stop = 1;
        r.period_flag = r.s.nl_period > r.s.sl_period ? "N" : " ";
        if (!stop && !r.s.contra_mode) {
            if (!account_exists(r, r.s.control)) stop = 2;
            else if (!account_exists(r, r.s.journal)) stop = 3;
        }
    }
    if (stop) {
        // Nothing is written yet: the caller's transaction, when there is
        // one, goes on.
        close_tables(r);
        txn.commit();
        sl_jrn_stop_message(stop);
        poplist({fmsg("press_return")});
        closform("post_batch");
        setapp("sl", "journal_entry", 10);
        return SL_JRN_STOPPED;
    }

    sysopen();
    useprint("sys_form1");
    printfld("posting", "batch_no", r.batch, "date", r.today, "time", systime);
    poplist({fmsg("posting")});
    bool failed = false;
    if (r.s.nl_post) {
        const char* g = nl_group_next("sl");
        r.group = g ? rtrimmed(std::string_view(g)) : "";
        const long number = uniqueno();
        if (r.s.contra_mode) {
            char base[16];
            std::snprintf(base, sizeof base, "sln%05ld", number % 100000);
            r.base_name = buildpath("WORKDD", base);
            postfile_clear(&r.files);
            nlpf_header_text(contra_header(r, " "), &r.header_current);
            nlpf_header_text(contra_header(r, "N"), &r.header_other);
        } else {
            char name[32];
            std::snprintf(name, sizeof name, "sln%ld.t", number);
            r.single_path = buildpath("WORKDD", name);
            nl_posting_header h = contra_header(r, r.period_flag.c_str());
            field_set(h.description, fmsg("sl_period", r.s.sl_period).substr(0, 14));
            if (r.single_path.empty() || nlpf_create(&r.single, r.single_path.c_str()) != 0 ||
                nlpf_put_header(&r.single, h) != 0) {
                printfld("run_error", "error_text", fmsg("cannot_open", name));
                failed = true;
            } else {
                r.single_open = true;
            }
        }
    }
    if (r.s.contra_mode) {
        cursum_init(&r.summary);
        r.summary_made = true;
    }
    // No rate of an earlier run may reach this batch's lines.
    if (using_da0659()) curr_set_last_rate(rate_record{});
    if (using_da0370()) {
        vatreg_summary_create(&r.vat_summary);
        vatreg_nl_rows_create(&r.vat_rows);
        r.vat_lists = true;
    }

    if (!failed)
        for (const std::string& k : transaction_keys(r))
            if (post_transaction(r, k) == outcome::failed) {
                failed = true;
                break;
            }
    if (!failed && r.s.nl_post && !end_lines(r)) failed = run_fail(r, fmsg("nominal_line_failed", r.batch)) < 0;
    if (!failed && r.s.nl_post && !post_files(r)) failed = true;
    if (!failed) {
        // A company without the key posts all the same; a key that is
        // there and cannot be set fails the run.
        if (!syskey_exists("SLJRNPOST")) printfld("run_error", "error_text", fmsg("key_not_set", "SLJRNPOST"));
        else if (syskey_set("SLJRNPOST", "YES") != -1) failed = run_fail(r, fmsg("key_not_set", "SLJRNPOST")) < 0;
    }
    setapp("sl", "journal_entry", 10);
    if (failed) {
        if (!r.failure.empty()) printfld("run_error", "error_text", r.failure);
        printfld("run_error", "error_text", fmsg("journal_post_aborted"));
        remove_files(r);
        r.transactions = 0;
        r.total = 0;
    }
    show_totals(r);
    gettime();
    printfld("sys_totals", "no_of_items", fmt_count(r.transactions), "total_amount", fmt("%20.5f", r.total),
             "no_of_errors", fmt_count(r.errors), "end_time", systime);
    endprint("sys_form1");
    sysclose();
    close_tables(r);
    destroy_lists(r);
    sl_jrn_outcome result = SL_JRN_POSTED;
    if (failed) {
        txn.abort();
        result = SL_JRN_STOPPED;
    } else if (txn.commit() < 0) {
        result = SL_JRN_STOPPED;
    }
    // Inside a caller's transaction the batch's writes are still open
    // here: the closing key waits for that transaction's end.
    fpopmsg_after_end("press_return", {});
    closform("post_batch");
    return result;
}

void sl_jrn_stop_message(int number) {
    static const char* const texts[] = {"nlfile_not_available", "control_account", "journal_account"};
    if (number < 1 || number > 3) return;
    fpopmsg(texts[number - 1]);
}

void sl_item_set_rates(const slitem_row& item, slitem_x& x, const char* base_currency) {
    x.exrate2 = 0;
    field_set(x.exop2, "");
    const std::string currency = rtrimmed(field_text(item.currency));
    if (currency.empty()) {
        x.exrate1 = 1;
        field_set(x.exop1, "*");
        return;
    }
    if (item.currency_amount == 0 || item.base_amount == 0) {
        x.exrate1 = 0;
        field_set(x.exop1, "");
        return;
    }
    const char* op = curr_pair_operator(base_currency ? base_currency : "", currency.c_str());
    const bool times = op && op[0] == '*';
    const double rate = times ? item.base_amount / item.currency_amount : item.currency_amount / item.base_amount;
    x.exrate1 = pellround(std::fabs(rate), 9, 0);
    field_set(x.exop1, times ? "*" : "/");
}
