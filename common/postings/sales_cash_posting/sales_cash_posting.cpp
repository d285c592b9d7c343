#include "common/postings/sales_cash_posting/sales_cash_posting.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/ledgers/batches/post_choice.h"
#include "common/postings/cash_book/batch_posting.h"
#include "common/ledgers/currencies/currencies.h"
#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/ledger_services/contra_accounts.h"
#include "common/postings/letter_posting/letter_posting.h"
#include "common/ledgers/nominal_posting/nominal_posting.h"
#include "common/ledgers/payment_orders/payment_orders.h"
#include "common/ledgers/posting_file/posting_file.h"
#include "common/ledgers/posting_file/posting_file_set.h"
#include "common/ledgers/posting_file/posting_summary.h"
#include "common/postings/sales_cash_posting/refund_prints.h"
#include "common/postings/sales_invoice_posting/invoice_rows.h"
#include "common/postings/tax_documents/tax_documents.h"
#include "common/ledgers/vat_analysis/cash_vat.h"
#include "common/ledgers/vat_register/vat_registers.h"
#include "common/ledgers/vote_ledger/ledger_vote_posting.h"
#include "common/ledgers/vote_ledger/vote_documents.h"
#include "extensions/ledgers.h"
#include "extensions/ledgers_cash.h"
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
#include "platform/print/spool.h"
#include "platform/print/runlog.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/calendar.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/sequence_keys.h"
#include "records/catalogue/system_keys.h"
#include "records/lists/linked_list.h"
#include "records/services/record_services.h"
#include "records/services/using.h"
#include "records/tables/sales_cash_io.h"
#include "tables/cash.h"
#include "tables/ledger_services.h"
#include "tables/letters.h"
#include "tables/sales_cash_posting.h"
#include "tables/sales_journal.h"
#include "tables/sales_ledger.h"

namespace {

constexpr int kItemFile = 76;     // slitem.m
constexpr int kInvxFile = 390;    // slinvx.m
constexpr int kDetailFile = 786;  // slcashd.m
constexpr int kWhtCodeFile = 535;  // cewtax.m
constexpr int kItemExt = 187;
// The run's own handles (closed at its end) stand in this slot, apart
// from those its callers write the batch through.
constexpr int kSlot = 3;
constexpr int kAllocations = 30;

// The cash record's fields that its generated layout leaves as gaps.
constexpr int kSuffix = 24;
constexpr int kDate = 30;
constexpr int kBank = 40;
constexpr int kCurrency = 88;
constexpr int kCheque = 92;
constexpr int kMethod = 104;
constexpr int kAmount = 106;
constexpr int kUnallocated = 122;
constexpr int kDiscount = 138;
constexpr int kExchange = 146;
constexpr int kRate = 154;
constexpr int item_at(int p) { return 162 + 12 * p; }
constexpr int alloc_at(int p) { return 534 + 8 * p; }
constexpr int kPosted = 844;
constexpr int kCodes[5] = {846, 857, 868, 879, 890};
constexpr int kContra = 1467;
constexpr int kTransDate = 1471;
constexpr int kPeriod = 1480;
constexpr int kYear = 1483;
constexpr int kDetailFlag = 1488;
constexpr int kDetailAmount = 1489;
constexpr int disc_type_at(int p) { return 1497 + 2 * p; }
constexpr int disc_at(int p) { return 1559 + 8 * p; }
constexpr int kControl = 1807;
static_assert(alloc_at(kAllocations) + 8 <= 782 && item_at(kAllocations) + 12 <= 534);
static_assert(disc_at(kAllocations) + 8 <= kControl && disc_type_at(kAllocations) + 2 <= disc_at(1));

using row_bytes = std::vector<char>;

slc_run_totals last_totals;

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
bool key_exists(const std::string& name) { return syskey_exists(name.c_str()) != 0; }
// An amount of base currency as the batch totals show it: its decimals
// (LOCALDEC), right-aligned in 20.
std::string money(double value, int decimals) {
    char out[64];
    std::snprintf(out, sizeof out, "%20.*f", decimals, pellround(value, decimals, 0));
    return out;
}
std::string fmt_count(int value) {
    char s[32];
    std::snprintf(s, sizeof s, "%10d", value);
    return s;
}
std::string text_at(const row_bytes& row, int offset, int width) { return rtrimmed(row_text_at(row.data(), offset, width)); }
double double_at(const row_bytes& row, int offset) { return row_double_at(row.data(), offset); }
double round_to(double value, int decimals) { return pellround(value, decimals, 0); }
bool is_zero(double value, int decimals) { return round_to(value, decimals) == 0; }

// A conversion rule that gives no decimals: the amount comes back
// unrounded, so that what its rounding cuts off can be kept.
constexpr int kUnrounded = -9;

// ---------------------------------------------------------------- run state

struct settings {
    int local_dec = 2;
    bool refund = false;
    bool nl_post = false;
    bool cb_post = false;
    bool detailed = false;      // SLCONTPOST "TRANSACTION" or "ITEM"
    bool by_transaction = false;
    bool by_item = false;
    bool contra_items = false;  // SLCONTMETH 1, 2 or 5
    bool multi_company = false;
    // DA0331 outside the vote ledger: exchange differences go to the
    // balance-sheet gains or losses account of the contra extension, by
    // their sign, and a missing contra row is named on its own log.
    bool balance_sheet_exchange = false;
    // The older posting phase (INTPHASE 4): the nominal lines go to one
    // file per run on the ledger's own control, discount and exchange
    // accounts, records not yet "Y" are taken, and only refunds write
    // cash-book item lines.
    bool older = false;
    // VAT claw-back on cash (OPCLAWVAT): the VAT of the claw-back amount of
    // an allocation is taken off its discount and posted to the VAT code's
    // cash VAT account (SLNLCLAW where the code has none).
    bool clawback = false;
    std::string claw_account;
    std::string older_control, older_discount, older_exchange;
    bool bills = false;         // CM_INSTAL
    bool suspense = false;      // CBSUSPENSE
    bool vote = false;
    bool vote_enhanced = false;
    bool cheque_language = false;
    bool separate_remittances = false;
    // VAT registers: the VAT of an item that waits for its payment moves
    // into the normal register when the item is paid.
    bool vat_registers = false;
    std::string vat_mode = "NONE", vat_rounding = "NONE", pending_vat;
    bool vat_sequence = false;
    // Withholding differences (DA0525) and their account.
    bool wht_differences = false;
    std::string wht_difference_account;
    std::string sl_period, sl_year, nl_period, nl_year, cb_period, currtype, base_currency, nl_base_currency;
    int cheque_width = 6;
    // Rate records (DA0659): base amounts are the conversions of the
    // records' own rates (a cash record's, an open item's) instead of a
    // division, and every nominal line is followed by the rates it was
    // converted at.
    bool rate_records = false;
};

struct run_state {
    settings s;
    std::string batch;  // six characters
    std::string company_letter;
    std::string today, batch_date, bank, method;
    std::string bank_account;  // nominal account of the bank
    std::string cb_account;    // the cash book's bank account
    std::string group;
    int cash = -1;
    bool cash_given = false;
    int items = -1, invx = -1, detail = -1;  // the catalogue's
    dbi_handle cust, cecont, nlmast, cbbank;
    ll_list summary{};
    bool summary_made = false;
    ll_list vat_summary{};
    ll_list vat_rows{};
    bool vat_lists = false;
    ll_list claw{}, claw_work{};
    bool claw_lists = false;
    postfile_set files{};
    postfile_names names{};
    nl_posting_writer single;  // the older phase's one file
    bool single_open = false;
    std::string single_path;
    std::string base_name, header_current, header_other;
    std::string cb_path;
    std::FILE* cb_file = nullptr;
    double cb_base_total = 0, cb_tran_total = 0;
    double exchange_field_total = 0;
    slc_run_totals totals;
    refund_prints prints;
    bool remittances = false;
    long cheque = 0;
    row_bytes last_row = row_bytes(SLCASH_NATIVE_LENGTH);
    // With the vote ledger: the cash items posted, for its posting of the
    // batch (WORKDD, the batch and "V").
    std::string vote_path;
    dbi_handle vote;
    // With payment orders: the numbered-payment refunds written, each to
    // become a line of the run's payment order.
    struct payment_order_line {
        std::string cheque, cash_reference, name;
        double amount = 0;
    };
    bool payment_orders = false;
    // A batch of order advances (type 'A'): each cash item is an advance
    // that the customer's running total and the advance table keep.
    bool advances = false;
    dbi_handle advance_table, customers;
    std::string payment_order_date;
    std::vector<payment_order_line> payment_order_lines;
    std::string failure;  // what the run log says of the fault that failed the run
};

// A failed write or posting: the run's transaction is aborted. Keeps text
// for the run log and answers -1, the status every step passes back up.
int run_fail(run_state& r, std::string text) {
    r.failure = std::move(text);
    return -1;
}

// ---------------------------------------------------------------- rates

bool rate_operator(std::string_view op) { return op == "*" || op == "/"; }

// The rate record that converts an amount of currency (blank: the base
// currency) into base currency: the two rates and operators a record
// carries when the first is usable, else fallback divided into the
// amount, as the ledger converts without rate records.
rate_record rates_of(const run_state& r, const std::string& currency, int decimals, double rate1,
                     std::string_view op1, double rate2, std::string_view op2, double fallback) {
    rate_record rec{};
    // The code of the base currency only names the record's target; a
    // ledger without one still converts.
    const std::string base = r.s.base_currency.empty() ? std::string(currency.empty() ? "BAS" : currency)
                                                        : r.s.base_currency;
    field_set(rec.target, base);
    field_set(rec.source, currency.empty() ? base : currency);
    rec.target_decimals = r.s.local_dec;
    rec.source_decimals = decimals;
    const bool own = std::isfinite(rate1) && rate1 > 0 && rate_operator(op1) && std::isfinite(rate2) &&
                     (rate2 == 0 || (rate2 > 0 && rate_operator(op2)));
    if (own) {
        rec.rate = rate1;
        field_set(rec.op, op1);
        rec.cross_rate = rate2;
        if (rate2 > 0) field_set(rec.cross_op, op2);
    } else {
        rec.rate = std::isfinite(fallback) && fallback > 0 ? fallback : 1.0;
        field_set(rec.op, "/");
    }
    return rec;
}

// The rate record of an amount in base currency.
rate_record base_rates(const run_state& r) { return rates_of(r, "", r.s.local_dec, 1.0, "*", 0, "", 1.0); }

// An amount in base currency, unrounded: through the rate record when the
// ledger converts with rate records, else amount / rate.
double to_base(const run_state& r, double amount, double rate, const rate_record& rates) {
    if (!r.s.rate_records) return amount / rate;
    rate_record copy = rates;
    return curr_apply_rate(amount, &copy, kUnrounded);
}

// The rates of a nominal line's " EMU" line.
nl_posting_emu emu_of(const rate_record& rates) {
    nl_posting_emu e{};
    e.txn_rate1 = rates.rate;
    e.txn_rate2 = rates.cross_rate;
    field_set(e.txn_op1, field_text(rates.op));
    field_set(e.txn_op2, field_text(rates.cross_op));
    return e;
}

// ---------------------------------------------------------------- tables

// A progress pop-up of the run; a run through a given handle shows none.
// A note of progress on the key line: a pop-up would stop the posting for
// a key the clerk has no reason to press.
void progress(const run_state& r, const char* key) {
    if (!r.cash_given && user_present()) fkeys(fmsg(key));
}

// The run closes its tables before its commit; their scope closes them on
// any other way out.
void close_tables(run_state& r) {
    for (dbi_handle* h : {&r.cust, &r.cecont, &r.nlmast, &r.cbbank, &r.customers, &r.advance_table}) h->reset();
    FileClose(kInvxFile, kSlot);
    FileClose(kItemFile, kSlot);
    FileClose(kDetailFile, kSlot);
    if (!r.cash_given) FileClose(r.s.refund ? SLREFD_FILE : SLCASH_FILE, kSlot);
    r.invx = r.items = r.detail = -1;
    if (!r.cash_given) r.cash = -1;
    cencur_file(2, 0);
}

std::string item_key(const std::string& account, const std::string& reference) {
    return pad(account, 8) + pad(reference, 10);
}

bool item_writes_extension() {
    return using_da0167() || using_da0370() || using_da0659() || using_da0659_da0814() || using_da0688();
}

int read_item(run_state& r, const std::string& key, int lock, slitem_row* item, slitem_x* x) {
    char k[RECORD_KEY_MAX + 1] = {};
    std::memcpy(k, key.data(), key.size());
    *item = slitem_row{};
    *x = slitem_x{};
    FXMarkColumns(kItemFile, -1);
    FileReadx(kItemFile, -1, r.items, 'D', 1, k, lock, item, x, 0, static_cast<int>(sizeof *item), kItemExt);
    return errcode;
}

bool account_on_file(run_state& r, const std::string& account) {
    if (account.empty()) return false;
    char key[32];
    std::snprintf(key, sizeof key, "%-16.16s", account.c_str());
    return ARead(r.nlmast.get(), DBI_EQUAL, key, 1, 0, nullptr, 0) >= 0;
}

// ---------------------------------------------------------------- one item

struct allocation {
    size_t line = 0;
    int slot = 0;
    std::string reference;
    double amount = 0;    // transaction currency, rounded to its decimals
    double discount = 0;
    bool allowed = false;  // discount type "A"
    double detail = 0;
    double A = 0, C = 0, D = 0, X = 0;
    double q = 1;
    rate_record rates{};   // the open item's conversion into base
    std::string control;   // control account the allocation posts to
};

// The rates a cash record carries in its extension columns (DA0659).
struct own_rates {
    double rate1 = 0, rate2 = 0;
    std::string op1, op2;
};

// The accounts of contra rows as an item posts them: under a
// multi-company ledger each code carries the batch's company letter first.
struct contra_set {
    cecont_row row{};
    cecont_x x{};
    std::string ca, asd, usd, ic, ed;
};

struct cash_item {
    std::string key;  // 24 characters
    std::string account, reference;
    std::vector<row_bytes> lines;
    std::vector<std::string> line_keys;
    std::vector<own_rates> line_rates;   // each line's own rates (rate records)
    std::vector<rate_record> rates;      // each line's conversion into base
    std::string currency;
    int decimals = 2;
    double r = 1;
    contra_set accounts;  // the customer's contra rows
    std::string customer_contra;
    std::string customer_name;
    std::string first_control;  // of the first open item with one
    std::vector<allocation> allocations;
    std::vector<row_bytes> details;  // slcashd.m row of each line (empty: none)
    slitem_row last_item{};          // the open item read last
    bool have_last = false;
    double r1 = 0, r2 = 0;           // rounding totals
    double alloc_less_disc = 0, detail_sum = 0, disc_allowed = 0, disc_other = 0;
    // Withholding taxes of the item (DA0460), from its first record's
    // extension columns.
    wht_block wht{};
    double wht_total = 0;
    std::string wht_account[3];
    // The differences of the withheld taxes (DA0525), in base currency.
    double wht_difference[3] = {0, 0, 0};
    double wht_difference_total = 0;
};

double sgn(const run_state& r) { return r.s.refund ? -1.0 : 1.0; }

// Adds a summary entry of the item's line.
// With rate records the entry keeps the record it was converted with.
void summary(run_state& r, const cash_item& t, const row_bytes& line, const char* type, const std::string& account,
             double base, double amount, double rate, const rate_record& rates, const std::string& currency,
             const std::string& reference) {
    if (!r.s.nl_post) return;
    if (r.s.rate_records) curr_set_last_rate(rates);
    const std::string year = r.s.older ? "" : last_two(text_at(line, kYear, 5));
    const std::string period = r.s.older ? "" : text_at(line, kPeriod, 3);
    const bool d = r.s.detailed;
    cursum_add(&r.summary, type, currency.c_str(), base, amount, rate, "/", year.c_str(), period.c_str(),
               d ? text_at(line, kTransDate, 9).c_str() : "", account.c_str(), reference.c_str(), r.batch_date.c_str(),
               d ? t.account.c_str() : "", d ? text_at(line, kCodes[0], 11).c_str() : "",
               d ? text_at(line, kCodes[1], 11).c_str() : "", d ? text_at(line, kCodes[2], 11).c_str() : "");
}

std::string entry_reference(const run_state& r, const cash_item& t, const std::string& item_reference) {
    if (r.s.older) return r.batch;
    if (r.s.by_transaction && !item_reference.empty()) return item_reference;
    if (r.s.by_item) return pad(t.reference, 10);
    return r.batch;
}

// Reads the item's sub-records with lock from its first. false when one
// stays held by another user.
bool read_lines(run_state& r, cash_item& t) {
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s/001", t.key.c_str());
    row_bytes row(SLCASH_NATIVE_LENGTH);
    row_lock_policy policy;
    policy.give_up = [&] { printlog(fmsg("record_locked", t.key)); };
    slcash_x x{};
    const bool withholding = using_da0460() && !r.s.refund;
    const bool with_x = withholding || r.s.rate_records;
    auto keep_rates = [&](const slcash_x& e) {
        own_rates o;
        if (r.s.rate_records) {
            o.rate1 = e.exrate1;
            o.rate2 = e.exrate2;
            o.op1 = rtrimmed(field_text(e.exop1));
            o.op2 = rtrimmed(field_text(e.exop2));
        }
        t.line_rates.push_back(o);
    };
    const int st = wait_for_row_lock(
        [&] {
            slcash_read(r.cash, k, 1, row.data(), with_x ? &x : nullptr, r.s.refund);
            return errcode;
        },
        policy);
    if (st < 0) return false;
    if (withholding) {
        for (int i = 0; i < 3; ++i) {
            std::memcpy(t.wht.code[i], x.wtax_code + 4 * i, 4);
            t.wht.code[i][3] = '\0';
            std::memcpy(&t.wht.amount[i], x.wtax_amount + 8 * i, sizeof(double));
            if (r.s.wht_differences) {
                std::memcpy(&t.wht_difference[i], x.wtax_amountf + 8 * i, sizeof(double));
                if (!std::isfinite(t.wht_difference[i])) t.wht_difference[i] = 0;
                t.wht_difference_total += t.wht_difference[i];
            }
        }
    }
    t.lines.push_back(row);
    t.line_keys.emplace_back(k, strnlen(k, 30));
    keep_rates(x);
    for (;;) {
        char next[RECORD_KEY_MAX + 1] = {};
        std::memcpy(next, t.line_keys.back().data(), t.line_keys.back().size());
        if (dbi_read(r.cash, DBI_NEXT, next, 1, 0, nullptr, 0) < 0 || std::memcmp(next, t.key.data(), 24) != 0) break;
        slcash_x next_x{};
        slcash_read(r.cash, next, 1, row.data(), r.s.rate_records ? &next_x : nullptr, r.s.refund);
        if (errcode < 0) return false;
        t.lines.push_back(row);
        t.line_keys.emplace_back(next, strnlen(next, 30));
        keep_rates(next_x);
    }
    return true;
}

void release(run_state& r) {
    dbi_unlock(r.cash, 0);
    dbi_unlock(r.items, 0);
}

bool duplicate(run_state& r, const cash_item& t) {
    const std::string stem = rtrimmed(t.reference.substr(0, 8));
    std::vector<std::string> refs{t.reference, stem + "/D", stem + "/E"};
    if (using_da0460()) refs.push_back(stem + "/W");
    if (r.s.wht_differences && t.wht_difference_total != 0) refs.push_back(stem + "/F");
    for (const std::string& ref : refs) {
        slitem_row item{};
        slitem_x x{};
        if (read_item(r, item_key(t.account, ref), 0, &item, &x) >= 0) return true;
    }
    return false;
}

// The accounts of the item's withholding taxes (offset 36 of their cewtax.m
// rows); false (with its log line) when a code with an amount is not on
// file.
bool withholding_accounts(cash_item& t) {
    if (!using_da0460()) return true;
    const int codes = FileOpen(kWhtCodeFile, kSlot);
    for (int i = 0; i < 3; ++i) {
        if (!(t.wht.amount[i] > 0)) continue;
        cewtax_row row{};
        char k[RECORD_KEY_MAX + 1] = {};
        std::snprintf(k, sizeof k, "%-3.3s", t.wht.code[i]);
        if (codes < 0 || dbi_read(codes, DBI_EQUAL, k, 1, 0, &row, sizeof row) < 0 ||
            rtrimmed(field_text(row.account)).empty()) {
            printlog(fmsg("wht_code_err", rtrimmed(t.wht.code[i]), shown(t.reference)));
            return false;
        }
        t.wht_account[i] = rtrimmed(field_text(row.account));
    }
    return true;
}

// A nominal code as a multi-company ledger posts it: the batch's company
// letter in place of its first character.
std::string posted_code(const run_state& r, std::string code) {
    if (r.s.multi_company && !code.empty() && !r.company_letter.empty()) code[0] = r.company_letter[0];
    return code;
}

// Takes the accounts of the set's rows as they are posted.
void contra_set_take(const run_state& r, contra_set& set) {
    auto get = [&r](const char* field) { return posted_code(r, rtrimmed(std::string_view(field, strnlen(field, 17)))); };
    set.ca = get(set.row.control_account);
    set.asd = get(set.row.allowed_discount);
    set.usd = get(set.row.other_discount);
    set.ic = get(set.row.intercompany);
    set.ed = get(set.row.exchange_difference);
}

// The contra accounts of the item; false (with its log line) when there
// are none or one is not a posting code of the company.
bool contra_accounts(run_state& r, cash_item& t) {
    const std::string code = text_at(t.lines.front(), kContra, 4);
    const bool second = r.s.balance_sheet_exchange;
    if (contra_read("R", t.customer_contra.c_str(), code.c_str(), t.currency.c_str(), &t.accounts.row,
                    second ? &t.accounts.x : nullptr, r.cecont.get(), "") != -1) {
        if (second) printfld("controls_missing", "customer_number", shown(t.account), "cash_item", shown(t.reference));
        else printlog(fmsg("control_err", code, t.currency));
        return false;
    }
    contra_set_take(r, t.accounts);
    auto get = [](const char* field) { return rtrimmed(std::string_view(field, strnlen(field, 17))); };
    std::string gains = get(t.accounts.x.ex_diff_gains_bs), losses = get(t.accounts.x.ex_diff_losses_bs);
    std::vector<std::string*> accounts = {&r.bank_account, &t.accounts.ca, &t.accounts.usd, &t.accounts.asd,
                                          &t.accounts.ic};
    if (second) {
        accounts.push_back(&gains);
        accounts.push_back(&losses);
    } else {
        accounts.push_back(&t.accounts.ed);
    }
    const char* mc = r.s.multi_company ? "YES" : "NO";
    for (std::string* a : accounts) {
        char code16[20];
        std::snprintf(code16, sizeof code16, "%-16.16s", a->c_str());
        if (mc_code_check_log(r.nlmast.get(), "YES", code16, r.company_letter.c_str(), mc) != -1) return false;
        *a = rtrimmed(code16);
    }
    if (!withholding_accounts(t)) return false;
    bool differences = false;
    for (const double d : t.wht_difference) differences = differences || std::fabs(d) > 0.001;
    if (differences && !account_on_file(r, r.s.wht_difference_account)) {
        printlog(fmsg("wht_difference_account", r.s.wht_difference_account, shown(t.reference)));
        return false;
    }
    return true;
}

// The check of every allocation of the item, before anything of it is
// written: each open item must be on file and open, and no more may be
// allocated to it than is open (two allocations to one item together).
bool check_allocations(run_state& r, cash_item& t) {
    std::map<std::string, double> allocated;
    for (size_t l = 0; l < t.lines.size(); ++l) {
        row_bytes& line = t.lines[l];
        if (is_zero(double_at(line, kRate), 6)) row_double_put(line.data(), kRate, 1.0);
        const own_rates& own = t.line_rates[l];
        t.rates.push_back(rates_of(r, t.currency, t.decimals, own.rate1, own.op1, own.rate2, own.op2,
                                   double_at(line, kRate)));
        row_bytes detail;
        const char flag = line[static_cast<size_t>(kDetailFlag)];
        if ((flag == 'y' || flag == 'Y') && double_at(line, kDetailAmount) != 0 && r.detail >= 0) {
            char k[RECORD_KEY_MAX + 1] = {};
            std::memcpy(k, t.line_keys[l].data(), t.line_keys[l].size());
            k[24] = 'I';
            detail.resize(278);
            if (dbi_read(r.detail, DBI_EQUAL, k, 1, 0, detail.data(), 278) < 0) detail.clear();
        }
        t.details.push_back(detail);
        for (int p = 1; p <= kAllocations; ++p) {
            const std::string reference = text_at(line, item_at(p), 12);
            if (reference.empty()) continue;
            slitem_row item{};
            slitem_x x{};
            const int st = read_item(r, item_key(t.account, reference), 0, &item, &x);
            if (st < 0 || field_text(item.status).starts_with("C")) {
                printfld("no_open_item", "customer_no_open", shown(t.account), "item_no_open", reference);
                return false;
            }
            const std::string control = rtrimmed(field_text(item.control_account));
            if (t.first_control.empty() && !control.empty()) t.first_control = control;
            allocation a;
            a.line = l;
            a.slot = p;
            a.reference = reference;
            a.amount = round_to(double_at(line, alloc_at(p)), t.decimals);
            a.discount = double_at(line, disc_at(p));
            a.allowed = text_at(line, disc_type_at(p), 2) == "A";
            if (!detail.empty()) a.detail = row_double_at(detail.data(), 30 + 8 * p);
            const double open = t.currency.empty() ? round_to(item.outstanding, r.s.local_dec)
                                                   : round_to(item.outstanding_currency, t.decimals);
            double& total = allocated[reference];
            // A refund pays out: what it allocates takes a credit's
            // outstanding amount towards zero, so it is compared turned round.
            total = round_to(total + sgn(r) * a.amount, t.decimals);
            if ((open > 0 && total > open) || (open < 0 && total < open) || (open == 0 && total != 0)) {
                printfld("amount_exceeded", "customer_num", shown(t.account), "item_num", reference);
                return false;
            }
            t.last_item = item;
            t.have_last = true;
            t.allocations.push_back(a);
        }
    }
    return true;
}

// The VAT register moves of the allocations whose open item waits for its
// VAT ('P'), once the item is accepted. A register that refuses the date
// rejects the item: every register is asked before anything moves, so the
// refusal leaves nothing; a refusal after an entry moved (the register was
// numbered meanwhile by another run) cannot be taken back alone and fails
// the run. A bad VAT code or a missing pending account is reported and the
// allocation goes on. 1 when the item goes on, 0 when it is rejected, -1
// when the run fails.
int vat_entries(run_state& r, cash_item& t) {
    if (!r.s.vat_registers) return 1;
    struct waiting {
        const allocation* a;
        slitem_row item;
        slitem_x x;
    };
    std::vector<waiting> moves;
    for (const allocation& a : t.allocations) {
        waiting w{&a, {}, {}};
        if (read_item(r, item_key(t.account, a.reference), 0, &w.item, &w.x) < 0 || w.x.vat_type[0] != 'P') continue;
        moves.push_back(w);
    }
    auto refused = [&] {
        printfld("vat_protocol", "error_message", fmsg("bad_vat_protocol", shown(t.reference)));
        return 0;
    };
    if (r.s.vat_sequence) {
        for (const waiting& w : moves) {
            char normal[4] = {}, last[9] = {};
            vatreg_normal_reg(rtrimmed(field_text(w.x.vat_register)).c_str(), normal);
            const row_bytes& line = t.lines[w.a->line];
            if (!vatreg_date_ok("", normal, text_at(line, kTransDate, 9).c_str(), last)) return refused();
        }
    }
    const double dir = sgn(r);
    int moved = 0;
    for (waiting& w : moves) {
        const allocation& a = *w.a;
        const row_bytes& line = t.lines[a.line];
        const std::string date = text_at(line, kTransDate, 9);
        const std::string period = text_at(line, kPeriod, 3);
        const std::string year = text_at(line, kYear, 5);
        int result = VATREG_POST_OK;
        const int effect = vatreg_post(&w.item, dir * a.amount, a.reference.c_str(), r.s.vat_mode.c_str(),
                                       t.account.c_str(), t.currency.c_str(), "SL", r.s.local_dec, t.decimals,
                                       r.s.vat_sequence ? 1 : 0, date.c_str(), period.c_str(), year.c_str(),
                                       r.s.pending_vat.c_str(), r.s.vat_rounding.c_str(), &result, &r.vat_summary,
                                       &w.x, r.batch.c_str());
        if (result == VATREG_POST_WRITE_FAILED) return run_fail(r, fmsg("vat_register_failed", shown(t.reference)));
        if (result == VATREG_POST_DATE_REFUSED) {
            if (moved > 0) return run_fail(r, fmsg("vat_register_failed", shown(t.reference)));
            return refused();
        }
        if (result == VATREG_POST_BAD_CODE) printfld("vat_protocol", "error_message", fmsg("invalid_vat_codes", a.reference));
        if (result == VATREG_POST_NO_ACCOUNT) printfld("vat_protocol", "error_message", fmsg("invalid_pending", a.reference));
        if (effect) ++moved;
        vatreg_nl_summary(&r.vat_rows, &r.vat_summary, last_two(year).c_str(), two_digit_period(period).c_str(),
                          date.c_str(), t.currency.c_str(), "/", double_at(line, kRate),
                          entry_reference(r, t, "").c_str());
    }
    return 1;
}

// The account of an exchange difference of the item: the contra rows'
// one, or with balance-sheet exchange accounts the gains or losses account
// by the sign of the difference (base at the item's rate less base at the
// cash rate: above 0 a loss).
std::string exchange_account(const run_state& r, const contra_set& rows, double difference) {
    if (!r.s.balance_sheet_exchange) return rows.ed;
    const char* account = contra_exchange_account("sl", &rows.row, &rows.x, difference);
    return posted_code(r, rtrimmed(std::string_view(account, strnlen(account, 17))));
}

// The amounts of each allocation and its summary entries.
void allocation_entries(run_state& r, cash_item& t) {
    const double dir = sgn(r);
    const int ld = r.s.local_dec;
    for (allocation& a : t.allocations) {
        const row_bytes& line = t.lines[a.line];
        slitem_row item{};
        slitem_x x{};
        read_item(r, item_key(t.account, a.reference), 0, &item, &x);
        // The contra rows of an open item with a contra code of its own
        // stand in for the customer's when the cash names none; the
        // item's own control account holds except for the ledger's own
        // kinds of item.
        contra_set item_rows;
        const contra_set* rows = &t.accounts;
        const std::string item_contra = rtrimmed(row_text_at(&item, sl_item::CONTRA, 4));
        const std::string own_contra = text_at(line, kContra, 4);
        if (r.s.nl_post && !r.s.older && r.s.contra_items && (!own_contra.empty() || !item_contra.empty())) {
            cecont_x* ext = r.s.balance_sheet_exchange ? &item_rows.x : nullptr;
            if (contra_read("R", t.customer_contra.c_str(), item_contra.c_str(), t.currency.c_str(), &item_rows.row,
                            ext, r.cecont.get(), "") == -1 &&
                contra_codes_check(&item_rows.row, ext, r.s.multi_company ? "YES" : "NO", r.company_letter.c_str()) ==
                    -1 &&
                own_contra.empty() && !item_contra.empty()) {
                contra_set_take(r, item_rows);
                rows = &item_rows;
            }
        }
        const std::string type = rtrimmed(field_text(item.item_type));
        a.control = rtrimmed(field_text(item.control_account));
        if (type == "CSH" || type == "REF" || type == "JRN" || a.control.empty()) a.control = rows->ca;

        const double r_ = double_at(line, kRate);
        const rate_record& cash_rates = t.rates[a.line];
        double q = 1;
        if (!is_zero(item.currency_amount, 9) && !is_zero(item.base_amount, 9)) q = item.currency_amount / item.base_amount;
        else if (item.outstanding_currency != 0 && item.outstanding != 0) q = item.outstanding_currency / item.outstanding;
        a.q = q;
        // The open item converts at the rates it was booked at.
        a.rates = rates_of(r, t.currency, t.decimals, x.exrate1, rtrimmed(field_text(x.exop1)), x.exrate2,
                           rtrimmed(field_text(x.exop2)), q);
        a.A = round_to(to_base(r, a.amount, q, a.rates), ld);
        const double c_raw = to_base(r, a.amount - a.discount, r_, cash_rates);
        a.C = round_to(c_raw, ld);
        t.r1 += c_raw - a.C;
        const double d_raw = to_base(r, a.discount, r_, cash_rates);
        a.D = round_to(d_raw, ld);
        t.r2 += d_raw - a.D;
        a.X = round_to(a.A - (a.C + a.D), ld);

        if (r.s.older) {
            if (a.allowed) t.disc_allowed += a.discount;
            else t.disc_other += a.discount;
            t.alloc_less_disc += a.amount - a.discount;
            t.detail_sum += a.detail;
            continue;
        }
        const std::string ref = entry_reference(r, t, a.reference);
        if (a.A != 0)
            summary(r, t, line, "2", a.control, dir * a.A, round_to(dir * a.amount, t.decimals), q, a.rates, t.currency,
                    ref);
        if (a.C != 0)
            summary(r, t, line, "1", r.bank_account, -dir * a.C, -round_to(dir * (a.amount - a.discount), t.decimals),
                    r_, cash_rates, t.currency, entry_reference(r, t, ""));
        if (a.D != 0)
            summary(r, t, line, "4", a.allowed ? rows->asd : rows->usd, -dir * a.D, -round_to(dir * a.discount, t.decimals), r_,
                    cash_rates, t.currency, r.s.by_transaction || r.s.clawback ? a.reference : entry_reference(r, t, ""));
        if (a.X != 0)
            summary(r, t, line, "3", exchange_account(r, *rows, a.X), -dir * a.X, -dir * a.X, 1.0, base_rates(r),
                    r.s.nl_base_currency, entry_reference(r, t, ""));
        if (a.detail != 0) {
            const double base = round_to(to_base(r, a.detail, r_, cash_rates), ld);
            const double amount = round_to(dir * a.detail, t.decimals);
            summary(r, t, line, "5", rows->ic, dir * base, amount, r_, cash_rates, t.currency, entry_reference(r, t, ""));
            summary(r, t, line, "1", r.bank_account, -dir * base, -amount, r_, cash_rates, t.currency,
                    entry_reference(r, t, ""));
        }
        if (a.allowed) t.disc_allowed += a.discount;
        else t.disc_other += a.discount;
        t.alloc_less_disc += a.amount - a.discount;
        t.detail_sum += a.detail;
    }
}

// The record-level entries: detail remainder, unallocated cash, discount
// not given to a line, and the rounding of the conversions.
void record_entries(run_state& r, cash_item& t) {
    const double dir = sgn(r);
    const int ld = r.s.local_dec;
    const row_bytes& line = t.lines.front();
    const double r_ = double_at(line, kRate);
    const rate_record& rates = t.rates.front();
    const rate_record base_rate = base_rates(r);
    auto in_base = [&](double v) { return round_to(to_base(r, v, r_, rates), ld); };
    const std::string ref = entry_reference(r, t, "");
    if (r.s.older) {
        // The accounts are the ledger's own, put in as the lines are
        // written; the record's amounts post as they stand.
        auto base_of = [&](double v) { return t.currency.empty() ? v : in_base(v); };
        const double amount = double_at(line, kAmount);
        const double discount = double_at(line, kDiscount);
        const double exchange = double_at(line, kExchange);
        summary(r, t, line, "2", "", dir * base_of(amount), dir * amount, r_, rates, t.currency, ref);
        if (discount != 0)
            summary(r, t, line, "2", "", dir * base_of(discount), dir * discount, r_, rates, t.currency, ref);
        if (exchange != 0)
            summary(r, t, line, "2", "", dir * exchange, dir * exchange, 1.0, base_rate, r.s.nl_base_currency, ref);
        if (discount != 0)
            summary(r, t, line, "4", "", -dir * base_of(discount), -dir * discount, r_, rates, t.currency, ref);
        if (exchange != 0)
            summary(r, t, line, "3", "", -dir * exchange, -dir * exchange, 1.0, base_rate, r.s.nl_base_currency, ref);
        summary(r, t, line, "1", "", -dir * base_of(amount), -dir * amount, r_, rates, t.currency, ref);
        return;
    }
    const char flag = line[static_cast<size_t>(kDetailFlag)];
    const double detail_amount = double_at(line, kDetailAmount);
    if ((flag == 'y' || flag == 'Y') && detail_amount != 0) {
        const double w = round_to(detail_amount - t.detail_sum, t.decimals);
        if (w != 0) {
            summary(r, t, line, "5", t.accounts.ic, dir * in_base(w), dir * w, r_, rates, t.currency, ref);
            summary(r, t, line, "1", r.bank_account, -dir * in_base(w), -dir * w, r_, rates, t.currency, ref);
        }
    }
    for (int i = 0; i < 3; ++i) {
        const double w = t.wht.amount[i];
        if (!(w > 0)) continue;
        const double w_base = in_base(w);
        summary(r, t, line, "2", t.accounts.ca, dir * w_base, dir * w, r_, rates, t.currency, ref);
        summary(r, t, line, "6", t.wht_account[i], -dir * w_base, -dir * w, r_, rates, t.currency, ref);
    }
    for (const double d : t.wht_difference) {
        if (std::fabs(d) <= 0.001) continue;
        const double base = round_to(d, ld);
        summary(r, t, line, "2", t.accounts.ca, dir * base, dir * base, 1.0, base_rates(r), r.s.nl_base_currency, ref);
        summary(r, t, line, "7", r.s.wht_difference_account, -dir * base, -dir * base, 1.0, base_rates(r),
                r.s.nl_base_currency, ref);
    }
    const double amount = double_at(line, kAmount);
    const double discount = double_at(line, kDiscount);
    const double u = amount - (t.alloc_less_disc + (flag == 'y' || flag == 'Y' ? detail_amount : 0));
    const double u_raw = to_base(r, u, r_, rates);
    const double u_base = round_to(u_raw, ld);
    t.r1 += u_raw - u_base;
    if (u_base != 0 || !is_zero(u, t.decimals)) {
        summary(r, t, line, "2", t.accounts.ca, dir * u_base, dir * round_to(u, t.decimals), r_, rates, t.currency, ref);
        summary(r, t, line, "1", r.bank_account, -dir * u_base, -dir * round_to(u, t.decimals), r_, rates, t.currency,
                ref);
    }
    const double v = discount - t.disc_allowed - t.disc_other;
    const double v_base = in_base(v);
    if (v_base != 0) {
        summary(r, t, line, "2", t.accounts.ca, dir * v_base, dir * round_to(v, t.decimals), r_, rates, t.currency, ref);
        summary(r, t, line, "4", t.accounts.asd, -dir * v_base, -dir * round_to(v, t.decimals), r_, rates, t.currency, ref);
    }
    const double r1 = round_to(t.r1, ld), r2 = round_to(t.r2, ld);
    if (r1 != 0) summary(r, t, line, "1", r.bank_account, -round_to(dir * r1, ld), 0, 1.0, base_rate, t.currency, ref);
    if (r2 != 0) summary(r, t, line, "4", t.accounts.asd, -round_to(dir * r2, ld), 0, 1.0, base_rate, t.currency, ref);
    if (round_to(r1 + r2, ld) != 0)
        summary(r, t, line, "3", exchange_account(r, t.accounts, -(r1 + r2)), round_to(dir * (r1 + r2), ld),
                round_to(dir * (r1 + r2), ld), 1.0, base_rate, r.s.nl_base_currency, ref);
}

// Writes one new ledger item of the cash item. With rate records an item
// of money in the cash's currency keeps the cash record's rates (rates);
// one of base amounts alone (rates null) keeps none. 0, or -1 when the
// write failed the run.
int write_item(run_state& r, const cash_item& t, const char* type, const std::string& reference, double amount,
                double base, double outstanding, double outstanding_base, bool keep_text,
                const rate_record* rates = nullptr) {
    const row_bytes& first = t.lines.front();
    slitem_row item = t.have_last ? t.last_item : slitem_row{};
    slitem_x x{};
    char* b = reinterpret_cast<char*>(&item);
    std::memset(b, 0, 18);
    std::snprintf(b, 19, "%-8.8s%-10.10s", t.account.c_str(), reference.c_str());
    if (!keep_text) row_text_put(b, sl_item::ORDER_REF, 11, "");
    row_text_put(b, sl_item::DATE, 10, r.batch_date);
    row_text_put(b, sl_item::DUE_DATE, 10, r.batch_date);
    row_text_put(b, sl_item::TYPE, 4, type);
    item.base_amount = base;
    item.currency_amount = amount;
    item.outstanding = outstanding_base;
    item.outstanding_currency = outstanding;
    item.discount = 0;
    const bool closed = outstanding == 0 && outstanding_base == 0;
    field_set(item.status, closed ? "C" : "O");
    row_text_put(b, sl_item::CURRENCY, 4, t.currency);
    row_double_put(b, sl_item::VAT, 0);
    for (int c = 0; c < 5; ++c) row_text_put(b, sl_item::CODES + c * 11, 11, text_at(first, kCodes[c], 11));
    std::memcpy(b + sl_item::ACCOUNT2, pad(t.account, 8).data(), 8);
    char day[12];
    std::snprintf(day, sizeof day, "%8ld", datchk(text_at(first, kDate, 10)));
    row_text_put(b, sl_item::DAY_NUMBER, 9, day);
    row_text_put(b, sl_item::GROUP, 11, r.group);
    row_text_put(b, sl_item::CONTRA, 4, text_at(first, kContra, 4));
    row_text_put(b, sl_item::POSTING_DATE, 9, text_at(first, kTransDate, 9));
    row_text_put(b, sl_item::PERIOD, 3, text_at(first, kPeriod, 3));
    row_text_put(b, sl_item::YEAR, 5, text_at(first, kYear, 5));
    row_text_put(b, sl_item::CONTROL, 17, t.first_control.empty() ? t.accounts.ca : t.first_control);
    b[sl_item::BILL_FLAG] = '\0';
    if (using_da0167() && closed) field_set(x.date_closed, text_at(first, kDate, 10));
    if (using_da0370()) field_set(x.vat_type, "N");
    if (r.advances && (std::strcmp(type, "CSH") == 0)) field_set(x.advance_flag, "A");
    if (r.s.rate_records) {
        x.exrate1 = rates ? rates->rate : 0;
        x.exrate2 = rates ? rates->cross_rate : 0;
        field_set(x.exop1, rates ? field_text(rates->op) : "");
        field_set(x.exop2, rates ? field_text(rates->cross_op) : "");
        if (rates && !t.currency.empty()) {
            const char* fixed = curr_pair_fixed(t.currency.c_str(), r.s.base_currency.c_str(), r.batch_date.c_str());
            row_text_put(b, sl_item::RATE_FIXED, 2, fixed && fixed[0] == 'Y' ? "F" : " ");
        }
    }
    int st = 0;
    if (item_writes_extension()) {
        FXMarkColumns(kItemFile, -1);
        FileWritex(kItemFile, -1, r.items, &item, &x, 0, static_cast<int>(sizeof item), kItemExt);
        st = errcode;
    } else {
        st = AWrite(r.items, &item, static_cast<int>(sizeof item), 0);
    }
    if (st < 0) return run_fail(r, fmsg("item_write_failed", rtrimmed(reference), st));
    return 0;
}

// An order advance: its base amount added to the customer's running
// total (a held customer row waited for), and its row of the advance table
// with the amount turned round. Either failing fails the run, which takes
// back both. 0, or -1.
int advance_write(run_state& r, const cash_item& t, double base) {
    if (!r.customers.ok()) AOpen(buildpath("SLFILESDD", "slcust.m").c_str(), "customer", 0, r.customers.out(), 1, 0);
    if (!r.advance_table.ok()) AOpen(buildpath("OPFILESDD", "opadvh.m").c_str(), "sop_advance", 0, r.advance_table.out(), 1, 0);
    if (!r.customers.ok() || !r.advance_table.ok()) return run_fail(r, fmsg("file_error", shown(t.account)));
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-8.8s", t.account.c_str());
    slcust_row cust{};
    row_lock_policy policy;
    policy.give_up = [&] { printlog(fmsg("customer_locked", shown(t.account))); };
    const int st = wait_for_row_lock(r.customers.get(), DBI_EQUAL, key, 1, &cust, sizeof cust, policy);
    if (st == LOCKED) return run_fail(r, fmsg("customer_locked", shown(t.account)));
    if (st < 0) return run_fail(r, fmsg("file_error", shown(t.account)));
    cust.balance = round_to(cust.balance + base, r.s.local_dec);
    if (ARewrite(r.customers.get(), &cust, static_cast<int>(sizeof cust), 0) < 0)
        return run_fail(r, fmsg("file_error", shown(t.account)));
    dbi_unlock(r.customers.get(), 0);
    char row[28] = {};
    std::snprintf(row, 21, "%-8.8s%-10.10s", t.account.c_str(), t.reference.c_str());
    row_double_put(row, 20, -base);
    if (AWrite(r.advance_table.get(), row, static_cast<int>(sizeof row), 0) < 0)
        return run_fail(r, fmsg("advance_write_failed", shown(t.reference)));
    return 0;
}

// The cash-book line of one record (item lines). 0, or -1 when the line
// could not be written.
int cb_item_line(run_state& r, const cash_item& t, const row_bytes& line) {
    if (!r.cb_file || (r.s.older && !r.s.refund)) return 0;
    const double amount = double_at(line, kAmount);
    if (amount == 0) return 0;
    const double dir = sgn(r);
    std::string reference = text_at(line, kCheque, 12);
    if (reference.empty()) reference = t.reference;
    const std::string year_period = last_two(text_at(line, kYear, 5)) + text_at(line, kPeriod, 3);
    const char method = line[static_cast<size_t>(kMethod)];
    const char flag = r.s.refund && (method == 'C' || method == 'P') ? 'C' : ' ';
    const std::string date = text_at(line, kTransDate, 9);
    const std::string codes[3] = {text_at(line, kCodes[0], 11), text_at(line, kCodes[1], 11), text_at(line, kCodes[2], 11)};
    slc_cb_fields f;
    f.bank_account = r.cb_account.c_str();
    f.year_period = year_period.c_str();
    f.reference = reference.c_str();
    f.date = date.c_str();
    f.customer = t.account.c_str();
    const size_t l = static_cast<size_t>(&line - t.lines.data());
    f.base = dir * round_to(to_base(r, amount, double_at(line, kRate), t.rates[l]), r.s.local_dec);
    f.amount = dir * amount;
    for (int c = 0; c < 3; ++c) f.codes[c] = codes[c].c_str();
    f.group = r.group.c_str();
    f.batch = r.batch.c_str();
    f.cash_reference = t.reference.c_str();
    f.cheque_flag = flag;
    const std::string cheque = text_at(line, kCheque, 12);
    // The older phase names the record by its cheque. Its period and date
    // stay on the line: the cash book cannot place a line without them.
    if (r.s.older) f.cash_reference = cheque.c_str();
    if (std::fputs(slc_cb_line(f).c_str(), r.cb_file) < 0) return run_fail(r, fmsg("cb_line_failed", r.cb_path));
    return 0;
}

// The new ledger items of an accepted item, its cheque and remittance, its
// cash-book line and the run's totals. 0, or -1 when a write failed the run.
int ledger_items(run_state& r, cash_item& t) {
    const double dir = sgn(r);
    const int ld = r.s.local_dec;
    row_bytes& first = t.lines.front();
    const char method = first[static_cast<size_t>(kMethod)];
    std::string cheque_text;
    if (r.s.refund && method == 'C') {
        char n[16];
        std::snprintf(n, sizeof n, "%0*ld", r.s.cheque_width, r.cheque);
        cheque_text = n;
        row_text_put(first.data(), kCheque, 12, cheque_text);
    } else if (r.s.refund && method == 'P') {
        char n[16];
        std::snprintf(n, sizeof n, "%06ld%1d", r.cheque % 1000000, slc_check_digit(r.cheque));
        cheque_text = n;
        row_text_put(first.data(), kCheque, 12, cheque_text);
    }
    const double amount = double_at(first, kAmount);
    const double rate = double_at(first, kRate);
    const rate_record& rates = t.rates.front();
    auto in_base = [&](double v) { return t.currency.empty() ? v : round_to(to_base(r, v, rate, rates), ld); };
    const double base = in_base(amount);
    const double unallocated = double_at(first, kUnallocated);
    const bool open = !is_zero(unallocated, t.decimals);
    const double u_base = in_base(unallocated);
    if (r.advances && advance_write(r, t, -dir * base) < 0) return -1;
    if (write_item(r, t, r.s.refund ? "REF" : "CSH", t.reference, -dir * amount, -dir * base,
                   open ? -dir * unallocated : 0, open ? -dir * u_base : 0, t.allocations.size() == 1, &rates) < 0)
        return -1;
    if (r.remittances && open) r.prints.remit_line(first, r.batch, fmsg("unallocated"), unallocated, t.decimals);
    const std::string stem = rtrimmed(t.reference.substr(0, 8));
    const double discount = double_at(first, kDiscount);
    if (discount != 0) {
        if (write_item(r, t, "DSC", stem + "/D", -dir * discount, -dir * in_base(discount), 0, 0, false, &rates) < 0)
            return -1;
        if (r.remittances) r.prints.remit_line(first, r.batch, fmsg("discount"), -discount, t.decimals);
    }
    for (double a : t.wht.amount)
        if (a > 0) t.wht_total += a;
    if (t.wht_total > 0) {
        const double w_base = in_base(t.wht_total);
        if (write_item(r, t, "WHT", stem + "/W", -dir * t.wht_total, -dir * w_base, 0, 0, false, &rates) < 0)
            return -1;
        if (wht_doc_number_assign(first.data(), &t.wht, nullptr, nullptr, "AR") != 0)
            return run_fail(r, fmsg("wht_numbers_failed", rtrimmed(t.reference)));
        r.totals.withholding += w_base;
    }
    const double difference = round_to(t.wht_difference_total, ld);
    if (r.s.wht_differences && difference != 0 &&
        write_item(r, t, "WSD", stem + "/F", 0, -dir * difference, 0, 0, false) < 0)
        return -1;
    const double exchange = double_at(first, kExchange);
    if (exchange != 0 && write_item(r, t, "EXD", stem + "/E", 0, -dir * exchange, 0, 0, false) < 0) return -1;
    if (r.remittances) r.prints.remit_total(first, cheque_text, amount, t.decimals);
    if (r.s.refund && (method == 'C' || method == 'P')) {
        r.prints.cheque(first, cheque_text, t.decimals, method);
        r.totals.last_cheque = r.cheque;
        r.cheque = method == 'C' ? slc_cheque_next(r.cheque, r.s.cheque_width) : slc_cheque_next(r.cheque, 6);
    }
    if (r.s.refund && method == 'P' && r.payment_orders) {
        if (r.payment_order_lines.empty()) r.payment_order_date = text_at(first, kDate, 10);
        r.payment_order_lines.push_back({cheque_text, t.reference, t.customer_name, base});
    }
    for (const row_bytes& line : t.lines)
        if (cb_item_line(r, t, line) < 0) return -1;
    r.totals.cash += base;
    r.totals.discount += in_base(discount);
    r.totals.cash_currency += amount;
    r.totals.exchange += exchange;
    r.totals.detail += double_at(first, kDetailAmount);
    r.exchange_field_total += exchange;
    ++r.totals.posted;
    return 0;
}

// The third pass: each allocated item reduced and closed when nothing is
// open, its bill of exchange and letters settled, its index row erased;
// then the sub-records marked posted.
// The claw-back amount of an allocation: from the slcashd.m row under the
// cash record's own key (none: 0).
double claw_amount(run_state& r, const cash_item& t, const allocation& a) {
    if (r.detail < 0) return 0;
    char k[RECORD_KEY_MAX + 1] = {};
    std::memcpy(k, t.line_keys[a.line].data(), t.line_keys[a.line].size());
    row_bytes row(278);
    if (dbi_read(r.detail, DBI_EQUAL, k, 1, 0, row.data(), 278) < 0) return 0;
    return double_at(row, 30 + 8 * a.slot);
}

// An allocation flagged for claw-back: the open item's claw-back VAT
// amounts are reduced by the line's claw-back amount, and the VAT of that
// amount is shared out of the item's VAT register rows into the claw-back
// list (and the cash VAT register). 0, or -1 when the share failed the run.
int clawback(run_state& r, const cash_item& t, const allocation& a, slitem_row* item) {
    const row_bytes& line = t.lines[a.line];
    if (line[static_cast<size_t>(782 + 2 * a.slot)] != 'Y') return 0;
    const double amount = claw_amount(r, t, a);
    for (const int offset : {104, 348, 356, 364}) {
        const double held = row_double_at(item, offset);
        row_double_put(item, offset, held > amount ? round_to(held - amount, t.decimals) : 0.0);
    }
    if (amount == 0) return 0;
    const std::string year = last_two(text_at(line, kYear, 5));
    const std::string period = text_at(line, kPeriod, 3);
    const std::string list_reference = entry_reference(r, t, a.reference);
    cash_vat_payment p{r.s.claw_account.c_str(), double_at(line, kRate), sgn(r) * amount, a.reference.c_str(),
                       t.decimals, r.s.local_dec, t.account.c_str(), "SL", period.c_str(), year.c_str(), "",
                       list_reference.c_str(), ""};
    p.currency = t.currency.c_str();
    p.date = r.batch_date.c_str();
    p.doc_key = t.key.c_str();
    errcode = 0;
    vat_cash_apportion(p, &r.claw, &r.claw_work);
    if (errcode < 0) return run_fail(r, fmsg("vat_register_failed", shown(a.reference)));
    return 0;
}

// 0, or -1 when a read or write failed the run.
int update_items(run_state& r, cash_item& t) {
    const double dir = sgn(r);
    const int ld = r.s.local_dec;
    for (const allocation& a : t.allocations) {
        const std::string key = item_key(t.account, a.reference);
        slitem_row item{};
        slitem_x x{};
        row_lock_policy policy;
        policy.give_up = [&] { printlog(fmsg("slitem_locked", rtrimmed(key))); };
        const int st = wait_for_row_lock([&] { return read_item(r, key, 1, &item, &x); }, policy);
        if (st < 0) return run_fail(r, fmsg("system_key_error", rtrimmed(key), st));
        const row_bytes& line = t.lines[a.line];
        if (r.s.clawback && clawback(r, t, a, &item) < 0) return -1;
        if (!t.currency.empty()) {
            item.outstanding_currency = round_to(item.outstanding_currency - dir * a.amount, t.decimals);
            item.outstanding = item.currency_amount == 0
                                   ? 0
                                   : round_to(item.outstanding_currency * item.base_amount / item.currency_amount, ld);
        } else {
            item.outstanding = round_to(item.outstanding - dir * a.amount, ld);
            item.outstanding_currency = item.outstanding;
        }
        bool closed = item.outstanding == 0 && item.outstanding_currency == 0;
        const std::string type = rtrimmed(field_text(item.item_type));
        char* bytes = reinterpret_cast<char*>(&item);
        if (r.s.bills && type == "COP" && item.base_amount > 0 && closed) {
            char ca[20] = {};
            std::snprintf(ca, sizeof ca, "%s", t.accounts.ca.c_str());
            if (cm_letter_close(key.c_str(), rtrimmed(field_text(item.control_account)).c_str(), ca) < 0)
                return run_fail(r, fmsg("bill_close_failed", a.reference, errcode));
            bytes[sl_item::BILL_FLAG] = 'C';
            // The bill's two entries carry what is outstanding, nothing at
            // this point: they move nothing and are not made.
        }
        if (r.s.bills && !r.s.refund && using_da0417() && cm_invoice_has_letters(key.c_str(), "R") == -1 &&
            cm_letters_apply_payment(key.c_str(), a.amount, ld, "RJ", a.amount, t.currency.c_str()) == -2)
            return run_fail(r, fmsg("letters_failed", a.reference));
        field_set(item.status, closed ? "C" : "O");
        if (closed && using_da0167()) field_set(x.date_closed, text_at(line, kDate, 10));
        if (closed) {
            char k[RECORD_KEY_MAX + 1] = {};
            std::memcpy(k, key.data(), 18);
            row_lock_policy ip;
            ip.give_up = [&] { printlog(fmsg("index_locked", rtrimmed(key))); };
            const int found = wait_for_row_lock(r.invx, DBI_EQUAL, k, 1, nullptr, 0, ip);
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
        dbi_unlock(r.items, 0);
    }
    for (size_t l = 0; l < t.lines.size(); ++l) {
        row_bytes& line = t.lines[l];
        char k[RECORD_KEY_MAX + 1] = {};
        std::memcpy(k, t.line_keys[l].data(), t.line_keys[l].size());
        row_bytes current(SLCASH_NATIVE_LENGTH);
        slcash_read(r.cash, k, 1, current.data(), nullptr, r.s.refund);
        if (errcode < 0) return run_fail(r, fmsg("cash_rewrite_failed", t.line_keys[l], errcode));
        row_text_put(line.data(), kDate, 10, r.batch_date);
        row_text_put(line.data(), kBank, 4, r.bank);
        row_text_put(line.data(), kPosted, 2, "Y");
        if (!r.s.older) row_text_put(line.data(), kControl, 17, t.first_control.empty() ? t.accounts.ca : t.first_control);
        slcash_rewrite(r.cash, line.data(), nullptr, r.s.refund);
        if (errcode < 0) return run_fail(r, fmsg("cash_rewrite_failed", t.line_keys[l], errcode));
    }
    return 0;
}

// Posts one cash item whose first sub-record is key (24 characters). 0
// when it was posted or passed over, -1 when it failed the run.
int post_item(run_state& r, const std::string& key) {
    cash_item t;
    t.key = key;
    t.account = key.substr(6, 8);
    t.reference = key.substr(14, 10);
    if (!read_lines(r, t)) {
        release(r);
        return 0;
    }
    const row_bytes& first = t.lines.front();
    r.last_row = first;
    const char posted =
        static_cast<char>(std::toupper(static_cast<unsigned char>(first[static_cast<size_t>(kPosted)])));
    if (r.s.older ? posted == 'Y' : posted != 'N') {
        release(r);
        return 0;
    }
    slcust_row cust{};
    {
        char ck[32];
        std::snprintf(ck, sizeof ck, "%-8.8s", t.account.c_str());
        if (ARead(r.cust.get(), DBI_EQUAL, ck, 1, 0, &cust, sizeof cust) < 0 && !r.s.older) {
            printlog(fmsg("cust_err", shown(t.account)));
            release(r);
            return 0;
        }
    }
    t.customer_contra = rtrimmed(field_text(cust.control_category));
    t.customer_name = rtrimmed(field_text(cust.name));
    ++r.totals.records;
    auto reject = [&] {
        ++r.totals.errors;
        release(r);
        return 0;
    };
    if (duplicate(r, t)) {
        printfld("duplicate", "invoice_duplicate", shown(t.account), "customer_duplicate", shown(t.reference));
        return reject();
    }
    t.currency = text_at(first, kCurrency, 4);
    t.decimals = t.currency.empty() ? r.s.local_dec : currency_decimals(cencur_file(0, 0), t.currency.c_str());
    if (r.s.nl_post && !r.s.older && !contra_accounts(r, t)) return reject();
    if (!check_allocations(r, t)) return reject();
    const int vat = vat_entries(r, t);
    if (vat < 0) return -1;
    if (vat == 0) return reject();

    // Accepted: from here on the item is written whole or the run fails.
    if (r.vote.ok()) {
        char row[26] = {};
        std::memcpy(row, t.key.data(), 24);
        if (dbi_write(r.vote.get(), row, sizeof row, 0) < 0 && errcode != DUPLICATE)
            return run_fail(r, fmsg("vote_file_failed", r.vote_path));
    }
    if (r.remittances) r.prints.remit_header(first, r.cust.get());
    for (const allocation& a : t.allocations) {
        if (!r.remittances) break;
        slitem_row item{};
        slitem_x x{};
        read_item(r, item_key(t.account, a.reference), 0, &item, &x);
        r.prints.remit_detail(item, a.amount, t.decimals, t.currency);
    }
    allocation_entries(r, t);
    if (ledger_items(r, t) < 0) return -1;
    record_entries(r, t);
    if (update_items(r, t) < 0) return -1;
    release(r);
    return 0;
}

// The cash item keys of the batch in key order: those with a first record.
std::vector<std::string> item_keys(run_state& r) {
    std::vector<std::string> keys;
    char k[RECORD_KEY_MAX + 1] = {};
    std::memcpy(k, r.batch.data(), 6);
    dbi_read(r.cash, DBI_EQUAL, k, 1, 0, nullptr, 0);
    while (dbi_read(r.cash, DBI_NEXT, k, 1, 0, nullptr, 0) >= 0 && std::memcmp(k, r.batch.data(), 6) == 0)
        if (std::memcmp(k + kSuffix, "/001", 4) == 0) keys.emplace_back(k, 24);
    return keys;
}

// True when an item of the batch still waits to be posted (its first
// sub-record not marked posted).
bool batch_has_unposted(run_state& r) {
    row_bytes row(SLCASH_NATIVE_LENGTH);
    for (const std::string& key : item_keys(r)) {
        char k[RECORD_KEY_MAX + 1] = {};
        std::snprintf(k, sizeof k, "%s/001", key.c_str());
        slcash_read(r.cash, k, 0, row.data(), nullptr, r.s.refund);
        if (errcode < 0) continue;
        const char posted = static_cast<char>(std::toupper(static_cast<unsigned char>(row[static_cast<size_t>(kPosted)])));
        if (r.s.older ? posted != 'Y' : posted == 'N') return true;
    }
    return false;
}

// ---------------------------------------------------------------- nominal lines

nl_posting_header work_header(const run_state& r, const char* year_flag) {
    nl_posting_header h{};
    field_set(h.reference, r.s.older ? "" : r.batch);
    field_set(h.batch_date, r.today);
    field_set(h.description, fmsg("sl_period", r.s.sl_period).substr(0, 14));
    field_set(h.consolidate, "N");
    field_set(h.year_indicator, year_flag);
    field_set(h.journal_on_failure, "Y");
    field_set(h.future_periods, " ");
    field_set(h.batch_reference, r.group);
    return h;
}

// With rate records the line carries no rate of its own: the " EMU" line
// after it holds its rates, those of own where the line is not a summary
// entry's, else those of the entry read last. 0, or -1 when the line could
// not be written.
int nominal_line(run_state& r, const char* type, const std::string& code, const std::string& reference,
                  const std::string& year, const std::string& period_in, const std::string& date,
                  const std::string& customer, const std::string& currency, double base, double amount, double rate,
                  const char* op, const char (&codes)[3][11], const nl_posting_emu* own = nullptr) {
    nl_posting_line line{};
    const std::string period = period_in.empty() || r.s.older ? r.s.sl_period : two_digit_period(period_in);
    const std::string y = year.empty() ? r.s.sl_year.substr(0, 2) : year;
    field_set(line.nlcode, code);
    // The older phase's summary gives back no reference: its lines carry
    // the batch's.
    field_set(line.journal_no, r.s.older ? r.batch : reference);
    field_set(line.journal_date, r.batch_date);
    const std::string text = fmsg("cash_post");
    char desc[32];
    if (r.s.detailed && !r.s.older) std::snprintf(desc, sizeof desc, "%-8.8s : %-8.8s", customer.c_str(), text.c_str());
    else std::snprintf(desc, sizeof desc, "%-20.20s", text.c_str());
    field_set(line.journal_desc, desc);
    line.journal_value = base;
    field_set(line.direct, "N");
    field_set(line.origin, r.s.refund ? "SR" : "SC");
    field_set(line.period_to, period);
    field_set(line.period_from, r.s.nl_period);
    line.journal_tran = amount;
    line.journal_rept = 0;
    field_set(line.transaction_date, r.s.older ? r.today : date.empty() ? r.batch_date : date);
    field_set(line.currency, currency);
    field_set(line.currency_type, r.s.currtype);
    field_set(line.rate_indicator, type[0] == '3' ? "X" : "O");
    nl_posting_emu emu{};
    if (r.s.rate_records) {
        emu = own ? *own : emu_of(curr_last_rate());
        line.rate = 0;
    } else {
        line.rate = rate;
        field_set(line.rate_operator, op);
    }
    line.form = NLPF_SHORT;
    if (r.s.detailed) {
        for (int c = 0; c < 3; ++c) field_set(line.analysis[c], codes[c]);
        line.form = NLPF_LONG;
    }
    if (r.s.older) {
        if (!r.single_open || nlpf_put_posting(&r.single, line, r.s.rate_records ? &emu : nullptr, nullptr) != 0)
            return run_fail(r, fmsg("nominal_line_failed", r.batch));
        return 0;
    }
    int pi = 0, yi = 0;
    if (postfile_open(r.s.nl_year.c_str(), y.c_str(), period.c_str(), r.header_current.c_str(), r.header_other.c_str(),
                      &r.files, &r.names, &pi, &yi, r.base_name.c_str()) != -1)
        return run_fail(r, fmsg("nominal_line_failed", r.batch));
    std::string out, rates;
    if (nlpf_detail_text(line, &out) != 0 || (r.s.rate_records && nlpf_emu_text(emu, &rates) != 0) ||
        std::fputs((out + rates).c_str(), r.files.files[yi][pi]) < 0)
        return run_fail(r, fmsg("nominal_line_failed", r.batch));
    return 0;
}

// The rates of a line that is no summary entry: its one rate and operator.
nl_posting_emu own_emu(double rate, const char* op) {
    nl_posting_emu e{};
    e.txn_rate1 = rate;
    field_set(e.txn_op1, op && op[0] ? std::string_view(op, 1) : std::string_view("/"));
    return e;
}

// The older phase's account of an entry type: the ledger's control,
// discount and exchange accounts and the bank's.
std::string older_account(const run_state& r, char type) {
    switch (type) {
    case '2': return r.s.older_control;
    case '4': return r.s.older_discount;
    case '3': return r.s.older_exchange;
    default: return r.bank_account;
    }
}

// The claw-back lines: each with the customer when posting by
// transaction, otherwise summed by currency, VAT account, year, period and
// reference. 0, or -1 when a line failed the run.
int claw_lines(run_state& r) {
    auto write = [&](const cash_vat_entry& e) {
        if (e.base_vat == 0 && e.vat == 0) return 0;
        const nl_posting_emu rates = own_emu(e.exchange_rate, e.rate_operator);
        const std::string reference = r.s.by_transaction ? rtrimmed(std::string_view(e.reference, 10))
                                                         : rtrimmed(field_text(e.list_reference));
        return nominal_line(r, "C", rtrimmed(std::string_view(e.vat_account, 16)), reference,
                            rtrimmed(std::string_view(e.year, 4)), rtrimmed(std::string_view(e.period, 2)), "",
                            r.s.by_transaction ? rtrimmed(std::string_view(e.account, 8)) : "",
                            rtrimmed(std::string_view(e.currency, 3)), e.base_vat, e.vat, e.exchange_rate,
                            e.rate_operator[0] ? e.rate_operator : "/", {}, &rates);
    };
    cash_vat_entry e{};
    if (r.s.by_transaction) {
        for (int m = ll_read0(&r.claw, 'F', &e); m; m = ll_read0(&r.claw, 'N', &e))
            if (write(e) < 0) return -1;
        return 0;
    }
    ll_list analysis{};
    cash_vat_list_create(&analysis);
    for (int m = ll_read0(&r.claw, 'F', &e); m; m = ll_read0(&r.claw, 'N', &e)) vat_analysis_list_add(&analysis, e);
    int st = 0;
    for (bool first = true; st == 0 && vat_analysis_list_next(first, &analysis, &e); first = false) st = write(e);
    ll_destroy(&analysis);
    return st;
}

// The lines of the summary, type by type in the order the ledger posts
// them. 0, or -1 when a line failed the run.
int nominal_lines(run_state& r) {
    const char* order[] = {"2", "6", "7", "1", "5", "4", "C", "3"};
    ll_list discounts{};
    bool discount_list = false;
    for (const char* wanted : order) {
        if (wanted[0] == 'C') {
            if (discount_list) {
                vat_line_entry e{};
                for (bool first = true; vat_line_list_next(first, &discounts, &e); first = false) {
                    const nl_posting_emu rates = own_emu(e.exchange_rate, e.rate_operator);
                    if (nominal_line(r, "4", rtrimmed(std::string_view(e.nominal, 16)),
                                     rtrimmed(std::string_view(e.reference, 10)), rtrimmed(std::string_view(e.year, 4)),
                                     rtrimmed(std::string_view(e.period, 2)), "",
                                     rtrimmed(std::string_view(e.account, 8)), rtrimmed(std::string_view(e.vat_code, 3)),
                                     e.amount1, e.amount2, e.exchange_rate, e.rate_operator[0] ? e.rate_operator : "/",
                                     {}, &rates) < 0) {
                        ll_destroy(&discounts);
                        return -1;
                    }
                }
                ll_destroy(&discounts);
                discount_list = false;
            }
            if (r.claw_lists && claw_lines(r) < 0) return -1;
            continue;
        }
        if (wanted[0] == '3' && r.exchange_field_total == 0) continue;
        char kind[2], currency[4], year[5], period[3], field_a[9], field_b[11], op[2];
        char code[17], reference[11], date[9];
        char codes[3][11] = {};
        double base = 0, amount = 0, rate = 0;
        for (int first = 1;; first = 0) {
            field_a[0] = code[0] = reference[0] = date[0] = field_b[0] = '\0';
            codes[0][0] = codes[1][0] = codes[2][0] = '\0';
            if (!cursum_next(&r.summary, first, kind, currency, &base, &amount, &rate, op, year, period, field_a, code,
                             reference, date, field_b, codes[0], codes[1], codes[2], r.s.detailed ? "" : "BATCH"))
                break;
            if (kind[0] != wanted[0]) continue;
            const std::string account = r.s.older ? older_account(r, kind[0]) : rtrimmed(code);
            if (kind[0] == '4' && r.claw_lists) {
                // The VAT clawed back on the discount posts on its own line.
                vat_list_subtract(&r.claw, &base, &amount, currency, period, year, reference);
                if (!r.s.by_transaction) {
                    if (!discount_list) vat_line_list_init(&discounts);
                    discount_list = true;
                    // The line list keys by customer and code: the currency
                    // takes the code's place, so that currencies stay apart.
                    vat_line_list_add(&discounts, rtrimmed(reference).c_str(), rtrimmed(year).c_str(),
                                      rtrimmed(period).c_str(), account.c_str(), rtrimmed(field_b).c_str(),
                                      rtrimmed(currency).c_str(), "", op[0] ? op : "/", base, amount, rate, '4');
                    continue;
                }
            }
            if (nominal_line(r, kind, account, rtrimmed(reference), rtrimmed(year), rtrimmed(period),
                             rtrimmed(field_a), rtrimmed(field_b), rtrimmed(currency), base, amount, rate,
                             op[0] ? op : "/", codes) < 0) {
                if (discount_list) ll_destroy(&discounts);
                return -1;
            }
        }
    }
    if (!r.vat_lists) return 0;
    const char no_codes[3][11] = {};
    for (int first = 1;; first = 0) {
        vatreg_nl_row row{};
        if (!ll_read0(&r.vat_rows, first ? 'F' : 'N', &row)) break;
        const std::string op = rtrimmed(field_text(row.op));
        const nl_posting_emu rates = own_emu(row.rate, op.c_str());
        if (nominal_line(r, "8", rtrimmed(std::string_view(row.key + 4, 16)),
                         rtrimmed(std::string_view(row.key + 26, 10)), rtrimmed(std::string_view(row.key + 20, 4)),
                         rtrimmed(std::string_view(row.key + 24, 2)), r.s.detailed ? rtrimmed(field_text(row.date)) : "",
                         "", "", row.amount1, row.amount2, row.rate, op.empty() ? "/" : op.c_str(), no_codes,
                         &rates) < 0)
            return -1;
    }
    return 0;
}

std::vector<std::string> file_paths(const run_state& r) {
    std::vector<std::string> out;
    if (r.s.older) {
        if (r.single_open) out.push_back(r.single_path);
        return out;
    }
    for (int y = 0; y < POSTFILE_YEARS; ++y)
        for (int p = 0; p < POSTFILE_PERIODS; ++p)
            if (r.names.names[y][p][0]) out.push_back(r.names.names[y][p]);
    return out;
}

// Posts the work files. A file refused without becoming a held journal
// fails the run. 0, or -1.
int post_nominal(run_state& r) {
    for (auto& row : r.files.files)
        for (std::FILE* f : row)
            if (f && std::fflush(f) != 0) return run_fail(r, fmsg("nominal_line_failed", r.batch));
    postfile_close_all(&r.files);
    if (r.single_open && nlpf_finish(&r.single) != 0) return run_fail(r, fmsg("nominal_line_failed", r.batch));
    progress(r, "posting_to_nl");
    for (const std::string& path : file_paths(r)) {
        if (nl_post_file(path.c_str(), "") == 0) continue;
        const std::string journal = rtrimmed(nl_post_last_journal());
        if (journal.empty()) return run_fail(r, fmsg("posting_to_nl_fail", path));
        printfld("run_error", "error_text", fmsg("posting_held_journal", path, journal));
    }
    setapp("sl", "cash_posting", 10);
    return 0;
}

void remove_files(run_state& r) {
    postfile_close_all(&r.files);
    if (r.single_open) nlpf_finish(&r.single);
    for (const std::string& path : file_paths(r)) file_remove(path);
    if (r.cb_file) std::fclose(r.cb_file);
    r.cb_file = nullptr;
    if (!r.cb_path.empty()) file_remove(r.cb_path);
}

// ---------------------------------------------------------------- cash book

// The batch's one cash-book line. 0, or -1 when it could not be written.
int cb_batch_line(run_state& r) {
    if (r.cb_base_total == 0 || r.cb_tran_total == 0 || !r.cb_file) return 0;
    char period[3] = {}, year[3] = {};
    cal_period_of(r.batch_date.c_str(), period, year);
    const std::string year_period = std::string(year) + period;
    slc_cb_fields f;
    f.bank_account = r.cb_account.c_str();
    f.year_period = year_period.c_str();
    f.reference = r.batch.c_str();
    f.date = r.batch_date.c_str();
    f.base = r.cb_base_total;
    f.amount = r.cb_tran_total;
    f.group = r.group.c_str();
    if (std::fputs(slc_cb_line(f).c_str(), r.cb_file) < 0) return run_fail(r, fmsg("cb_line_failed", r.cb_path));
    return 0;
}

// Reopens the cash-book file empty and writes the batch line. 0, or -1.
int cb_batch_instead(run_state& r) {
    if (r.cb_file) std::fclose(r.cb_file);
    r.cb_file = file_open(r.cb_path, "w");
    if (!r.cb_file) return run_fail(r, fmsg("cb_line_failed", r.cb_path));
    return cb_batch_line(r);
}

// The cash book's lines: the items' own or the batch's one. 0, or -1.
int choose_cb_lines(run_state& r) {
    if (r.s.refund || !r.cb_file) return 0;
    r.cb_base_total = r.totals.cash;
    r.cb_tran_total = r.totals.cash_currency;
    if (r.s.older) return cb_batch_line(r);
    char period[3] = {}, year[3] = {};
    if (r.cash_given) {
        if (cal_period_of(r.batch_date.c_str(), period, year)) return cb_batch_instead(r);
        return 0;
    }
    std::fflush(r.cb_file);
    if (cb_post_method_ask(r.batch_date.c_str(), r.cb_path.c_str(), period, year, &r.cb_file, 1, 1) == -1) {
        if (!r.cb_file) return run_fail(r, fmsg("cb_line_failed", r.cb_path));
        if (cb_batch_line(r) < 0) return -1;
    }
    setapp("sl", "cash_posting", 10);
    return 0;
}

// Posts the cash-book file. 0, or -1 when it could not be posted.
int post_cash_book(run_state& r) {
    if (!r.cb_file) return 0;
    if (file_close(r.cb_file) != 0) {
        r.cb_file = nullptr;
        return run_fail(r, fmsg("cb_line_failed", r.cb_path));
    }
    r.cb_file = nullptr;
    progress(r, "posting_to_cb");
    const int st = cb_batch_post(r.cb_path.c_str());
    setapp("sl", "cash_posting", 10);
    // A file that could not post stays in place: nothing of it was posted,
    // and the batch must not be either. Refused lines are on the log; the
    // rest posted and the file is gone.
    if (st != 0 && file_exists(r.cb_path)) return run_fail(r, fmsg("posting_to_cb_fail", r.cb_path));
    return 0;
}

// ---------------------------------------------------------------- vote ledger

// The allocation file of the batch for the vote ledger: one row per cash
// item posted. A batch reference that is not a plain name names no file
// (the vote posting refuses such a batch too). 0, or -1 when the table
// could not be made.
int vote_file_create(run_state& r) {
    const std::string name = rtrimmed(r.batch) + "V";
    if (!spool_plain_name(name, 12)) {
        printfld("run_error", "error_text", fmsg("vote_file_failed", name));
        return 0;
    }
    r.vote_path = buildpath("WORKDD", name.c_str());
    // A table of this name is what an earlier run of the batch left.
    dbi_drop(r.vote_path.c_str(), 0, 0);
    if (dbi_create(r.vote_path.c_str(), 0, 26, -1, 1, {{0, 24}}) != 0)
        return run_fail(r, fmsg("vote_file_failed", name));
    r.vote.reset(dbi_open(r.vote_path.c_str(), 2, 0, 1));
    if (!r.vote.ok()) return run_fail(r, fmsg("vote_file_failed", name));
    return 0;
}

void vote_file_drop(run_state& r) {
    r.vote.reset();
    if (!r.vote_path.empty()) dbi_drop(r.vote_path.c_str(), 0, 0);
    r.vote_path.clear();
}

// ---------------------------------------------------------------- payment orders

// The numbered-payment refunds of the run become one payment order: its
// header (the date of the first, ledger "SL") and one line per refund. An
// order that cannot be written fails the run, so that no refund is posted
// without its order. 0, or -1.
int payment_order(run_state& r) {
    if (r.payment_order_lines.empty()) return 0;
    const int schedule = pmgo_head_add(r.payment_order_date.c_str(), fmsg("sales_refund").c_str(), "SL");
    if (schedule <= 0) return run_fail(r, fmsg("payment_order_failed", r.batch));
    for (const run_state::payment_order_line& l : r.payment_order_lines)
        if (pmgo_detail_add(schedule, l.cheque.c_str(), l.cash_reference.c_str(), l.name.c_str(), l.amount, "SL") != 1)
            return run_fail(r, fmsg("payment_order_failed", r.batch));
    return 0;
}

// ---------------------------------------------------------------- set-up

settings read_settings(bool refund) {
    settings s;
    s.refund = refund;
    s.local_dec = syskey_exists("LOCALDEC") ? syskey_int("LOCALDEC", "") : 2;
    s.sl_period = two_digit_period(key_value("SLPERIOD"));
    s.sl_year = key_value("SLYEAR");
    s.nl_period = two_digit_period(key_value("NLPERIOD"));
    s.nl_year = key_value("NLYEAR");
    s.cb_period = two_digit_period(key_value("CBPERIOD"));
    s.currtype = key_value("SLCURRTYPE");
    s.base_currency = key_value("BASECURR");
    s.rate_records = using_da0659() != 0;
    s.nl_base_currency = key_value("NLBASECURR");
    s.multi_company = key_value("SLMULTCOMP") == "YES";
    s.balance_sheet_exchange = using_da0331_vl() != 0;
    s.older = !intphase_check();
    s.clawback = key_value("OPCLAWVAT") == "YES";
    if (s.clawback) s.claw_account = key_value("SLNLCLAW");
    if (s.older) {
        s.older_control = key_value("SLNLCONTRL");
        s.older_discount = key_value("SLNLDISCNT");
        s.older_exchange = key_value("SLNLEXCHD");
    }
    s.nl_post = key_value("NL_INSTAL") == "YES" && key_value("SLNLPOST") == "YES";
    s.cb_post = key_value("CB_INSTAL") == "YES" && key_value("SLCBPOST") == "YES";
    const std::string contpost = key_value("SLCONTPOST");
    s.by_transaction = contpost == "TRANSACTION";
    s.by_item = contpost == "ITEM";
    s.detailed = s.by_transaction || s.by_item;
    const std::string method = key_value("SLCONTMETH");
    s.contra_items = method == "1" || method == "2" || method == "5";
    s.bills = key_value("CM_INSTAL") == "YES";
    s.suspense = key_value("CBSUSPENSE") == "YES";
    s.vote = key_value("VL_INSTAL") == "YES";
    s.vote_enhanced = key_value("VLDETAIL") == "ENHANCED";
    s.cheque_language = key_value("CHEQLANG") == "YES";
    s.separate_remittances = key_value("SLSEPCHEQ") == "YES";
    s.vat_registers = using_da0370() != 0;
    s.wht_differences = using_da0460_da0525() != 0;
    if (s.wht_differences) s.wht_difference_account = key_value("SLNLWEXD");
    if (s.vat_registers) {
        const std::string part = key_value("VATREGPART");
        s.vat_mode = part == "ALL" || part == "PART" || part == "END" ? part : "NONE";
        const std::string round = key_value("CEVATROUND");
        s.vat_rounding = round == "BASE" || round == "TRANSACTION" ? round : "NONE";
        s.vat_sequence = key_value("VATPROTSEQ") == "YES";
        s.pending_vat = key_value("CEPENDVAT");
    }
    const int w = syskey_exists("CECHEQNUM") ? syskey_int("CECHEQNUM", "") : 6;
    s.cheque_width = w >= 1 && w <= 10 ? w : 6;
    return s;
}

// The checks of the ledgers before posting; the outcome code of the first
// that fails (0 none) and its argument.
int ledger_checks(run_state& r, std::string* argument) {
    if (r.s.nl_post) {
        AOpen(buildpath("NLFILESDD", "nlmast.m").c_str(), "nl_master", 0, r.nlmast.out(), 0, 0);
        if (!r.nlmast.ok()) return SLC_NO_NLMAST;
        const std::string key = std::string(r.s.refund ? "PLNLBANK" : "SLNLBANK") + rtrimmed(r.bank);
        *argument = key;
        if (!key_exists(key)) return SLC_NO_BANK_KEY;
        if (r.s.older) {
            // A multi-company ledger posts to the accounts of the batch's
            // company: its letter leads each code.
            const std::pair<std::string*, int> own[] = {
                {&r.s.older_control, SLC_NO_CONTROL}, {&r.s.older_discount, SLC_NO_DISCOUNT},
                {&r.s.older_exchange, SLC_NO_EXCHANGE}};
            for (const auto& [code, outcome] : own) {
                *code = posted_code(r, *code);
                *argument = *code;
                if (!account_on_file(r, *code)) return outcome;
            }
        }
        r.bank_account = key_value(key.c_str());
        *argument = r.bank_account;
        if (!account_on_file(r, r.bank_account)) return SLC_NO_BANK_ACCOUNT;
        if (r.s.clawback) {
            *argument = r.s.claw_account;
            if (!account_on_file(r, r.s.claw_account)) return SLC_NO_CLAWBACK;
        }
    }
    if (r.s.cb_post) {
        AOpen(buildpath("CBFILESDD", "cbbank.m").c_str(), "bank_account", 0, r.cbbank.out(), 0, 0);
        if (!r.cbbank.ok()) return SLC_NO_CBBANK_FILE;
        const std::string key = "CBBANK" + rtrimmed(r.bank);
        *argument = key;
        if (!key_exists(key)) return SLC_NO_CBBANK_KEY;
        r.cb_account = key_value(key.c_str());
        *argument = r.cb_account;
        char k[RECORD_KEY_MAX + 1] = {};
        std::snprintf(k, sizeof k, "%-16.16s", r.cb_account.c_str());
        cbbank_row bank{};
        if (ARead(r.cbbank.get(), DBI_EQUAL, k, 1, 0, &bank, sizeof bank) < 0) return SLC_NO_CB_ACCOUNT;
        if (r.s.suspense && r.s.nl_post) {
            const std::string suspense =
                rtrimmed(field_text(r.s.refund ? bank.payment_suspense : bank.receipt_suspense));
            if (account_on_file(r, suspense)) r.bank_account = suspense;
        }
    }
    argument->clear();
    return 0;
}

void show_totals(const run_state& r) {
    const slc_run_totals& t = r.totals;
    const double s = r.s.refund ? -1 : 1;
    const double posted = t.cash + t.discount + t.exchange + t.withholding;
    const int d = r.s.local_dec;
    putfield("cash_posting", "no_of_records", fmt_count(t.records), "total_cash", money(s * t.cash, d), "total_disc",
             money(s * t.discount, d), "total_posted", money(s * posted, d), "total_exch_diff",
             money(s * t.exchange, d));
    if (t.errors > 0) putfield("cash_posting", "no_of_errors", fmt_count(t.errors));
}

void print_totals(const run_state& r) {
    const slc_run_totals& t = r.totals;
    const double s = r.s.refund ? -1 : 1;
    const double posted = t.cash + t.discount + t.exchange + t.withholding;
    gettime();
    std::string last;
    if (t.last_cheque >= 0) {
        char n[16];
        std::snprintf(n, sizeof n, "%0*ld", r.s.cheque_width, t.last_cheque);
        last = n;
    }
    const int d = r.s.local_dec;
    printfld("totals", "no_of_records", fmt_count(t.records), "total_cash", money(s * t.cash, d), "total_discount",
             money(s * t.discount, d), "total_posted", money(s * posted, d), "total_exch_diff", money(s * t.exchange, d),
             "no_of_errors", fmt_count(t.errors), "time_posted", systime, "lastchq_msg",
             last.empty() ? "" : fmsg("lastchq_prompt"), "lastchqno", last);
}

// The posting of an opened run, step by step: the work files, every cash
// item, the payment order, the cash-book and nominal lines and their
// postings, the vote ledger and the batch's key. 0, or -1 at the first step
// that fails the run, its reason in r.failure.
int post_run(run_state& r, bool refund) {
    const long number = uniqueno();
    if (r.s.cb_post) {
        char name[32];
        std::snprintf(name, sizeof name, "slc%ld.t", number);
        r.cb_path = buildpath("WORKDD", name);
        r.cb_file = r.cb_path.empty() ? nullptr : file_open(r.cb_path, "w");
        if (!r.cb_file) return run_fail(r, fmsg("cannot_open", name));
    }
    if (r.s.nl_post) {
        const char* g = nl_group_next("sl");
        r.group = g ? rtrimmed(std::string_view(g)) : "";
        char base[16];
        std::snprintf(base, sizeof base, "sln%05ld", number % 100000);
        r.base_name = buildpath("WORKDD", base);
        postfile_clear(&r.files);
        if (r.s.older) {
            char name[32];
            std::snprintf(name, sizeof name, "sln%ld.t", number % 100000);
            r.single_path = buildpath("WORKDD", name);
            if (r.single_path.empty() || nlpf_create(&r.single, r.single_path.c_str()) != 0)
                return run_fail(r, fmsg("cannot_open", name));
            r.single_open = true;
            const bool next_year = std::atoi(r.s.nl_period.c_str()) > std::atoi(r.s.sl_period.c_str());
            if (nlpf_put_header(&r.single, work_header(r, next_year ? "N" : " ")) != 0)
                return run_fail(r, fmsg("nominal_line_failed", r.batch));
        }
        nlpf_header_text(work_header(r, " "), &r.header_current);
        nlpf_header_text(work_header(r, "N"), &r.header_other);
        cursum_init(&r.summary);
        r.summary_made = true;
    }
    if (r.s.clawback) {
        cash_vat_list_create(&r.claw);
        cash_vat_work_create(&r.claw_work);
        r.claw_lists = true;
    }
    if (r.s.vat_registers) {
        vatreg_summary_create(&r.vat_summary);
        vatreg_nl_rows_create(&r.vat_rows);
        r.vat_lists = true;
    }
    if (r.s.vote && vote_file_create(r) < 0) return -1;
    for (const std::string& k : item_keys(r))
        if (post_item(r, k) < 0) return -1;
    if (payment_order(r) < 0 || choose_cb_lines(r) < 0) return -1;
    if (r.s.nl_post && (nominal_lines(r) < 0 || post_nominal(r) < 0)) return -1;
    if (r.s.vote) {
        const std::string code = r.batch.starts_with("SC") ? "SR" : "SP";
        // The vote posting reads the allocation file: it is let go first.
        r.vote.reset();
        if (r.s.vote_enhanced)
            vl_post_ledger(code.c_str(), r.batch.c_str(), text_at(r.last_row, kPeriod, 3).c_str());
        else
            vl_post_document(code.c_str(), r.batch.c_str(), r.bank.c_str());
        setapp("sl", "cash_posting", 10);
        vote_file_drop(r);
    }
    if (post_cash_book(r) < 0) return -1;
    const char* batch_key = refund ? "SLREFPOST" : "SLCSHPOST";
    if (!syskey_exists(batch_key)) printfld("run_error", "error_text", fmsg("key_not_set", batch_key));
    else if (syskey_set(batch_key, "YES") != -1) return run_fail(r, fmsg("key_not_set", batch_key));
    return 0;
}

}  // namespace

// ---------------------------------------------------------------- the run

int slc_post_batch(const char* batch, const char* type, int handle) {
    run_state r;
    last_totals = {};
    char b[8];
    std::snprintf(b, sizeof b, "%-6.6s", batch ? batch : "");
    r.batch = b;
    r.company_letter = r.batch.substr(2, 1);
    const bool refund = type && type[0] == 'R';
    app_context_scope app("sl", "cash_posting", 10);
    r.s = read_settings(refund);
    gettime();
    r.today = sysdate;
    r.cash_given = handle != -1 && !refund;
    r.cash = r.cash_given ? handle : FileOpen(refund ? SLREFD_FILE : SLCASH_FILE, kSlot);
    r.items = FileOpen(kItemFile, kSlot);
    r.invx = FileOpen(kInvxFile, kSlot);
    r.detail = FileOpen(kDetailFile, kSlot);
    cencur_file(1, 0);
    AOpen(buildpath("SLFILESDD", "slcust.m").c_str(), "customer", 0, r.cust.out(), 0, 0);
    if (r.s.nl_post) AOpen(buildpath("CEFILESDD", "cecont.m").c_str(), "contra_account", 0, r.cecont.out(), 0, 0);
    if (r.cash < 0 || r.items < 0 || r.invx < 0 || !r.cust.ok() || (r.s.nl_post && !r.cecont.ok())) {
        close_tables(r);
        if (user_present()) fpopmsg("tables_not_available", r.batch);
        else printlog(fmsg("tables_not_available", r.batch));
        return SLC_LEFT;
    }

    dbi_transaction txn;
    if (txn.status() < 0) {
        close_tables(r);
        return SLC_LEFT;
    }
    openform("cash_posting");
    putfield("cash_posting", "batch_no", r.batch);
    auto leave = [&](int outcome) {
        closform("cash_posting");
        close_tables(r);
        txn.commit();
        last_totals = r.totals;
        return outcome;
    };
    // The batch's first record, read with lock and waited for: the bank,
    // the date and the payment method of the batch come from it.
    {
        char k[RECORD_KEY_MAX + 1] = {};
        std::memcpy(k, r.batch.data(), 6);
        dbi_read(r.cash, DBI_EQUAL, k, 1, 0, nullptr, 0);
        if (dbi_read(r.cash, DBI_NEXT, k, 1, 0, nullptr, 0) < 0 || std::memcmp(k, r.batch.data(), 6) != 0) {
            // An empty batch: nothing to post, and nothing is marked.
            if (!r.cash_given) fpopmsg("batch_empty", r.batch);
            r.totals.nothing_to_post = "batch_empty";
            return leave(SLC_LEFT);
        }
        row_bytes row(SLCASH_NATIVE_LENGTH);
        row_lock_policy policy;
        const int st = wait_for_row_lock(
            [&] {
                slcash_read(r.cash, k, 1, row.data(), nullptr, r.s.refund);
                return errcode;
            },
            policy);
        dbi_unlock(r.cash, 0);
        if (st == LOCKED) {
            closform("cash_posting");
            close_tables(r);
            txn.commit();
            if (user_present()) fpopmsg("record_locked", r.batch);
            else printlog(fmsg("record_locked", r.batch));
            return SLC_LEFT;
        }
        if (st < 0) return leave(SLC_LEFT);
        r.bank = text_at(row, kBank, 4);
        r.batch_date = text_at(row, kDate, 10);
        r.method = std::string(1, row[static_cast<size_t>(kMethod)] ? row[static_cast<size_t>(kMethod)] : ' ');
    }
    if (r.batch_date.empty()) r.batch_date = r.today;
    if (r.s.nl_post) {
        putfield("cash_posting", "nlfile_msg", fmsg("nlfile_msg"));
        if (r.s.nl_period != r.s.sl_period)
            putfield("cash_posting", "slper_nlper_diff", fmsg("slper_nlper_diff", r.s.nl_period, r.s.sl_period));
    }
    if (r.s.cb_post) {
        putfield("cash_posting", "cbfile_msg", fmsg("cbfile_msg"));
        if (r.s.cb_period != r.s.sl_period)
            putfield("cash_posting", "slper_cbper_diff", fmsg("slper_cbper_diff", r.s.cb_period, r.s.sl_period));
    }
    // A clerk is not offered a batch that holds nothing left to post.
    if (!r.cash_given && !batch_has_unposted(r)) {
        fpopmsg("batch_already_posted", r.batch);
        r.totals.nothing_to_post = "batch_already_posted";
        return leave(SLC_LEFT);
    }
    if (!r.cash_given) {
        fkeys(fmsg("keymsg11"));
        allowkey({1, 9, 0});
        const int key = getkey();
        allowkey({0});
        if (key != 9) return leave(SLC_LEFT);
    }
    const bool cheques = refund && (r.method == "C" || r.method == "P");
    if (refund) {
        char answer[2] = "N";
        for (;;) {
            const int key = getfield("cash_posting", 0, {{"printrem", "Y1", field_ref(answer, sizeof answer)}});
            if (key == 1) return leave(SLC_LEFT);
            if (answer[0] == 'Y' || answer[0] == 'y' || answer[0] == 'N' || answer[0] == 'n' || key == 9) break;
        }
        r.remittances = answer[0] == 'Y' || answer[0] == 'y';
        if (cheques) {
            char number[16] = {};
            for (;;) {
                char picture[8];
                std::snprintf(picture, sizeof picture, "S%d", r.s.cheque_width);
                const int key = getfield("main", 0, {{"cheqno", picture, field_ref(number, sizeof number)}});
                if (key == 1) {
                    closform("main");
                    return leave(SLC_LEFT);
                }
                char* end = nullptr;
                const long n = std::strtol(number, &end, 10);
                if (end != number && n >= 1 && n <= slc_cheque_max(r.s.cheque_width)) {
                    r.cheque = n;
                    break;
                }
                fpopmsg("invalid_cheque_no");
            }
            closform("main");
        }
    }
    r.payment_orders = refund && key_value("PG_INSTAL") == "YES";
    r.advances = !refund && using_da0688() && type && type[0] == 'A';
    std::string argument;
    int outcome = ledger_checks(r, &argument);

    sysopen();
    bool failed = false;
    if (outcome == 0) {
        if (r.s.balance_sheet_exchange) useprint("sys_form3");
        useprint("sys_form1");
        printfld("posting", "batch_no", r.batch, "date", r.today, "time", systime, "stchq_msg",
                 refund && r.method == "C" ? fmsg("stchq_prompt") : "", "stchqno",
                 refund && r.method == "C" ? std::to_string(r.cheque) : "");
        progress(r, "posting");
        if (refund && (cheques || r.remittances)) {
            r.prints.open(cheques ? (r.s.cheque_language ? "cheque_form2" : r.method == "P" ? "cheque_form3" : "cheque_form1") : "",
                          r.remittances, r.s.separate_remittances && r.method == "C", r.s.cheque_language, r.cust.get(),
                          r.s.base_currency);
        }
        if (post_run(r, refund) < 0) failed = true;
        else outcome = SLC_POSTED;
        vote_file_drop(r);
        if (failed) {
            printfld("run_error", "error_text", r.failure);
            printfld("run_error", "error_text", fmsg("cash_post_aborted"));
            remove_files(r);
            r.totals = slc_run_totals{};
            outcome = SLC_ABORTED;
        }
        print_totals(r);
        endprint("sys_form1");
        if (r.s.balance_sheet_exchange) endprint("sys_form3");
        r.prints.close();
    }
    sysclose();
    if (r.summary_made) ll_destroy(&r.summary);
    if (r.vat_lists) {
        ll_destroy(&r.vat_summary);
        ll_destroy(&r.vat_rows);
    }
    if (r.claw_lists) {
        ll_destroy(&r.claw);
        ll_destroy(&r.claw_work);
    }
    close_tables(r);
    if (failed) txn.abort();
    else if (txn.commit() < 0) outcome = SLC_ABORTED;
    if (outcome == SLC_POSTED) show_totals(r);
    last_totals = r.totals;
    if (!r.cash_given) slc_run_message(outcome, argument.c_str());
    closform("cash_posting");
    return outcome;
}

void slc_run_message(int outcome, const char* argument) {
    static const char* const texts[] = {"",
                                        "nlfile_not_available",
                                        "syskey_not_found",
                                        "control_account",
                                        "bank_code_nl",
                                        "discount_not_on_nl",
                                        "exch_diff_not_nl",
                                        "claw_ac_not_nl",
                                        "cbfile_not_found",
                                        "cbbank_not_found",
                                        "cb_acc_not_found",
                                        "press_return",
                                        "bank_curr_changed"};
    if (outcome == SLC_ABORTED) {
        fpopmsg("cash_post_aborted");
        return;
    }
    if (outcome < 1 || outcome > 12) return;
    if (outcome == SLC_POSTED) poplist({fmsg("press_return")});
    else fpopmsg(texts[outcome], argument ? argument : "");
}

const slc_run_totals& slc_last_totals() { return last_totals; }

std::string slc_cb_line(const slc_cb_fields& f) {
    char line[256];
    std::snprintf(line, sizeof line,
                  "%-16.16s%-4.4s%-10.10s%-8.8s%-3.3s%-8.8s%20.5f%20.5f%-10.10s%-10.10s%-10.10s%-*.*s%-32.32s%-*.*s"
                  "%-*.*s%c%-10.10s\n",
                  f.bank_account, f.year_period, f.reference, f.date, "S/L", f.customer, f.base, f.amount, f.codes[0],
                  f.codes[1], f.codes[2], 10, 10, f.group, "", 8, 8, f.batch, 10, 10, f.cash_reference,
                  f.cheque_flag ? f.cheque_flag : ' ', f.extension);
    return line;
}

long slc_cheque_max(int width) {
    if (width < 1 || width > 10) width = 6;
    long m = 1;
    for (int i = 0; i < width; ++i) m *= 10;
    return m - 1;
}

long slc_cheque_next(long number, int width) {
    const long next = number + 1;
    return next > slc_cheque_max(width) || next < 1 ? 1 : next;
}

void slc_cheque_digits(const char* amount_text, int positions, int* digits) {
    std::string whole;
    for (const char* p = amount_text ? amount_text : ""; *p && *p != '.' && *p != ','; ++p)
        if (std::isdigit(static_cast<unsigned char>(*p))) whole += *p;
    if (static_cast<int>(whole.size()) > positions) whole = whole.substr(whole.size() - static_cast<size_t>(positions));
    const int lead = positions - static_cast<int>(whole.size());
    for (int i = 0; i < positions; ++i) digits[i] = i < lead ? 0 : whole[static_cast<size_t>(i - lead)] - '0';
}

int slc_check_digit(long number) {
    static const int weights[6] = {7, 3, 1, 7, 3, 1};
    char six[16];
    std::snprintf(six, sizeof six, "%06ld", number % 1000000);
    int sum = 0;
    for (int i = 0; i < 6; ++i) sum += (six[i] - '0') * weights[i];
    return sum % 10;
}
