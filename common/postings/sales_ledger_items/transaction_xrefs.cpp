/*
 * Turns the lines of one posted sales-ledger transaction into cross references, one for each item
 * slot that names an item. sl_jrn_line splits the key, collects the keys of the lines and, inside
 * one database transaction, reads each line, looks up the items it names and writes through
 * slxref_source_write and, with remittance currencies, sl_xref_mc_write. Both writers get the same
 * sequence, so a numbered reference and its currency row can be matched. A failed write or locked
 * read undoes the rows and the advance flags together.
 */
#include "common/postings/sales_ledger_items/transaction_xrefs.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/ledgers/currencies/currencies.h"
#include "common/ledgers/posting_file/posting_summary.h"
#include "common/postings/sales_ledger_items/sales_ledger_items.h"
#include "common/orders/line_values/line_values.h"
#include "extensions/ledgers_cash.h"
#include "extensions/sales.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "records/tables/sales_cash_io.h"
#include "tables/ledger_xrefs.h"
#include "tables/sales_ledger.h"
#include "tables/sales_ledger_items.h"

// The rows are handed to the table access as plain memory, so a member added or resized in these
// structs would shift the later columns; the build stops instead.
static_assert(sizeof(slxref_row) == 79);
static_assert(sizeof(slxrefmc_row) == 61);
static_assert(sizeof(slcash_x) == SLCASH_X_SIZE);

namespace {

constexpr int kXrefFile = 312;        // slxref.m
constexpr int kXrefCurrencies = 993;  // slxrefmc.m
constexpr int kItemsFile = 76;        // slitem.m
constexpr int kItemCurrencies = 992;  // slitemmc.m
constexpr int kItems = 30;
constexpr int kTransactionKey = 24;
constexpr int kRowKey = 30;  // the transaction key and the line suffix

// Fields of a transaction row (sales cash layout) used here.
constexpr int kDate = 30;
constexpr int kCurrency = 88;
constexpr int kSecondReference = 92;  // the cheque number of a receipt
constexpr int kCurrencyAmount = 106;  // the amount in the row's currency
// Slots count from 1: item 1 has its reference at 174 and its amount at 542, item 30 at 522 and
// 774. The bases 162 and 534 are those of slot 0, which the loop here does not touch.
constexpr int item_reference_at(int p) { return 162 + 12 * p; }
constexpr int allocation_at(int p) { return 534 + 8 * p; }

std::string text_of(const char* field, size_t width) { return std::string(field_text(field, width)); }

// The text cut or blank-padded to width, as keys hold it.
std::string padded(std::string_view text, size_t width) {
    std::string s(text.substr(0, std::min(text.size(), width)));
    s.resize(width, ' ');
    return s;
}

bool is_flag_yes(const char* flag) { return flag[0] == 'Y'; }

// How the rows of one transaction are read and what they settle.
struct transaction {
    std::string kind;       // "SJ", "SC", "SR"
    std::string account;    // 8
    std::string reference;  // 10
    bool advances = false;  // an order-advance receipt: items flagged once
    bool remittance = false;
    bool numbered = false;
    bool with_x = false;    // rows read with their extension columns
    int refund = 0;         // the extension of the refund layout
};

// Cuts the key by position: "SC0001C0000001CASH000001" gives kind SC, account C0000001 and
// reference CASH000001. The key is padded to 24 first, since substr throws when it starts past the
// end of a short string.
transaction transaction_of(const char* key) {
    transaction t;
    const std::string k = padded(field_text(key, kTransactionKey), kTransactionKey);
    t.kind = k.substr(0, 2);
    t.account = k.substr(6, 8);
    t.reference = k.substr(14, 10);
    t.advances = using_da0688() && t.kind == "SC";
    t.remittance = using_da0659_da0814() != 0;
    t.numbered = using_da0167() != 0;
    t.refund = t.remittance && t.kind == "SR" ? 1 : 0;
    t.with_x = t.advances || (t.remittance && (t.kind == "SC" || t.kind == "SR"));
    return t;
}

// The row keys of the transaction's lines, in key order.
std::vector<std::string> line_keys(int handle, const std::string& key) {
    // The keys are collected before any line is processed, because the later reads and rewrites go
    // through the same handle and would move the position this walk depends on.
    std::vector<std::string> keys;
    char k[RECORD_KEY_MAX + 1] = {};
    std::memcpy(k, key.data(), kTransactionKey);
    // The 24-character key lacks the line suffix; this read serves to position the table, and its
    // status is not looked at. The walk then ends at the first key that differs within those 24
    // characters.
    dbi_read(handle, DBI_EQUAL, k, 1, 0, nullptr, 0);
    while (dbi_read(handle, DBI_NEXT, k, 1, 0, nullptr, 0) >= 0 && std::memcmp(k, key.data(), kTransactionKey) == 0)
        keys.emplace_back(k, strnlen(k, kRowKey));
    return keys;
}

// Reads one line of the transaction into row (and x). An order-advance
// receipt is read with lock, waiting for another holder as a run does. The
// read's status.
int read_line(int handle, const transaction& t, const std::string& row_key, char* row, slcash_x* x) {
    char k[RECORD_KEY_MAX + 1] = {};
    std::memcpy(k, row_key.data(), row_key.size());
    void* ext = t.with_x ? x : nullptr;
    if (!t.advances) {
        slcash_read(handle, k, 0, row, ext, t.refund);
        return errcode;
    }
    row_lock_policy policy;
    policy.give_up = [&] { runlog_write(fmsg("xref_cash_locked", rtrim(row_key))); };
    return wait_for_row_lock(
        [&] {
            std::memcpy(k, row_key.data(), row_key.size());
            slcash_read(handle, k, 1, row, ext, t.refund);
            return errcode;
        },
        policy);
}

// The item of the cross reference, with its currency columns; a missing
// item is left empty, so that no field of another item is carried over.
void read_item(int items_handle, const transaction& t, const std::string& reference, slitem_row* item,
               slitem_x* item_x) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", pl_trans_key(t.account.c_str(), reference.c_str()));
    FXMarkColumns(kItemsFile, kItemCurrencies);
    // True means the item was read; otherwise both rows are zeroed, which gives a blank type and
    // the zero base amount that the conversions below test for.
    if (FileReadx(kItemsFile, -1, items_handle, 'D', 1, key, 0, item, item_x, 0, 0, sizeof(slitem_x))) return;
    *item = slitem_row{};
    *item_x = slitem_x{};
}

// The fields every cross reference of the transaction shares.
struct shared_fields {
    std::string date;
    std::string second_reference;
    std::string currency;  // blank for a transaction in base currency
    std::string posted;    // today
};

shared_fields shared_of(const char* row) {
    shared_fields s;
    s.date = text_of(row + kDate, 8);
    s.second_reference = text_of(row + kSecondReference, 10);
    // The currency amount decides, not the currency field: a row with USD and an amount of 0
    // counts as base currency.
    if (field_double(row + kCurrencyAmount) != 0) s.currency = text_of(row + kCurrency, 3);
    s.posted = datconv(today());
    return s;
}

// Carries the fields in slxref_source, so that one call serves both tables: further1 is the second
// reference, further2 the item type, further3 the currency and further4 the posting date.
int write_xref(const transaction& t, const shared_fields& s, const std::string& item_reference,
               const std::string& item_type, const std::string& currency, double amount, int sequence) {
    slxref_source source{};
    field_set(source.customer, t.account);
    field_set(source.invoice, t.reference);
    field_set(source.item_reference, item_reference);
    field_set(source.date, s.date);
    source.amount = amount;
    field_set(source.further1, s.second_reference);
    field_set(source.further2, item_type);
    field_set(source.further3, currency);
    field_set(source.further4, s.posted);
    return slxref_source_write(source, t.numbered, sequence);
}

}  // namespace

int slxref_source_write(const slxref_source& source, bool numbered, int sequence) {
    if (numbered) {
        slxrefr_row row{};
        slxref_build(source, &row, sequence);
        return slxref_write(row) ? 0 : -1;
    }
    slxref_row row{};
    field_pad(row.account, sizeof row.account, field_text(source.customer));
    field_set(row.reference, field_text(source.invoice));
    field_set(row.item_reference, field_text(source.item_reference));
    field_set(row.xref_date, field_text(source.date));
    row.amount = source.amount;
    field_set(row.second_reference, field_text(source.further1));
    field_set(row.item_type, field_text(source.further2));
    field_set(row.currency, field_text(source.further3));
    field_set(row.posting_date, field_text(source.further4));
    return FileWrite(kXrefFile, 2, &row, 0) ? 0 : -1;
}

int sl_jrn_line(int cash_handle, const char* key, int items_handle) {
    if (!key || cash_handle < 0) return 0;
    const transaction t = transaction_of(key);
    const std::string txn_key = padded(field_text(key, kTransactionKey), kTransactionKey);
    const std::vector<std::string> keys = line_keys(cash_handle, txn_key);
    if (keys.empty()) return 0;

    dbi_transaction posting;
    if (posting.status() < 0) return -1;
    // A failure aborts what the transaction wrote and reports its own status.
    const auto failed = [&posting] {
        // The abort may itself set errcode, so the status of the failure is kept aside and put
        // back for the caller.
        const int status = errcode;
        posting.abort();
        errcode = status;
        return -1;
    };
    // Numbering goes on from the highest stored sequence: with 4 stored, the items of this run get
    // 5, 6, 7 and so on, counted across all lines.
    int sequence = t.numbered ? slxref_last_seq(t.account.c_str(), t.reference.c_str()) : 0;
    std::vector<char> row(SLCASH_NATIVE_LENGTH);
    slcash_x x{};
    shared_fields shared;
    bool first = true;
    for (const std::string& row_key : keys) {
        x = slcash_x{};
        const int status = read_line(cash_handle, t, row_key, row.data(), &x);
        if (status == MISSING) continue;  // a line taken away meanwhile
        if (status < 0) return failed();
        // Date, second reference and currency come from the first line that could be read and hold
        // for the items of the later lines too.
        if (first) shared = shared_of(row.data());
        first = false;
        bool flagged = false;
        for (int p = 1; p <= kItems; ++p) {
            const std::string reference = padded(field_text(row.data() + item_reference_at(p), 10), 10);
            if (trim(reference).empty()) continue;
            if (t.advances) {
                // Item p has its flag at byte 2 * p of advxref, so slot 1 is at 2 and slot 2 at 4.
                // It is set in memory here and stored by the rewrite after the line's items,
                // within the same database transaction as their cross references.
                char* flag = x.advxref + 2 * p;
                if (is_flag_yes(flag)) continue;
                flag[0] = 'Y';
                flagged = true;
            }
            slitem_row item{};
            slitem_x item_x{};
            read_item(items_handle, t, reference, &item, &item_x);
            double amount = field_double(row.data() + allocation_at(p));
            std::string currency = shared.currency;
            if (t.kind == "SJ" && t.remittance) {
                // A journal's cross reference is in the journal's currency,
                // at the rate the item was booked at.
                currency = text_of(row.data() + kCurrency, 3);
                // 300.00 USD booked as 200.00 base, with 50.00 allocated, gives 300 * 50 / 200 =
                // 75.00 USD. A base amount of 0, as a missing item has, would divide by zero, so
                // the allocation then stands unconverted.
                if (!is_base_currency(currency.c_str()) && item.base_amount != 0)
                    amount = pellround(item.currency_amount * amount / item.base_amount,
                                       curr_decimals(currency.c_str()));
            }
            if (t.numbered) ++sequence;
            if (write_xref(t, shared, reference, text_of(item.item_type, 3), currency, amount, sequence) < 0)
                return failed();
            if (t.remittance && sl_xref_mc_write(t.numbered, t.kind.c_str(), sequence, row.data(),
                                                 t.with_x ? &x : nullptr, p, t.account.c_str(), t.reference.c_str(),
                                                 item, item_x, amount) < 0)
                return failed();
        }
        // Only a line with a newly set flag is rewritten. One whose items were all done already,
        // or that names none, just gives back the lock read_line took.
        if (flagged) {
            slcash_rewrite(cash_handle, row.data(), &x, 0);
            if (errcode < 0) return failed();
        } else if (t.advances) {
            dbi_unlock(cash_handle, 0);
        }
    }
    if (posting.commit() < 0) return -1;
    // The caller's table stands on the transaction's first line again.
    char first_key[RECORD_KEY_MAX + 1] = {};
    std::memcpy(first_key, keys.front().data(), keys.front().size());
    slcash_read(cash_handle, first_key, 0, row.data(), nullptr, 0);
    errcode = 0;
    return 0;
}

// The sequence must be the one given to the matching cross reference. With a null row_x a receipt
// gets a blank first currency and two zero amounts.
int sl_xref_mc_write(bool sequence_on, const char* kind, int sequence, const char* row, const slcash_x* row_x,
                     int item_number, const char* account, const char* reference, const slitem_row& item,
                     const slitem_x& item_x, double amount) {
    if (item_number < 1 || item_number > kItems) return -1;
    const int p = item_number;
    slxrefmc_row mc{};
    char seq[12];
    // Either form fills five characters, so the item reference sits at the same place in the key.
    // Unnumbered, posting a transaction again yields the same key and ends in the rewrite below.
    if (sequence_on)
        std::snprintf(seq, sizeof seq, "%05d", sequence % 100000);
    else
        std::snprintf(seq, sizeof seq, "%5s", "");
    const std::string item_reference = text_of(row + item_reference_at(p), 10);
    char xkey[sizeof mc.xref_key];
    std::snprintf(xkey, sizeof xkey, "%-*.*s%-*.*s%-5.5s%-*.*s", 8, 8, account ? account : "", 10, 10,
                  reference ? reference : "", seq, 10, 10, item_reference.c_str());
    field_set(mc.xref_key, xkey);
    field_set(mc.flag, "Y");
    const bool item_in_trn = is_flag_yes(item_x.mc_extension);
    if (!kind || std::strncmp(kind, "SJ", 2) != 0) {
        // A receipt or refund keeps what it paid in its own currency and
        // what that came to in the item's.
        const slcash_x none{};
        const slcash_x& x = row_x ? *row_x : none;
        field_set(mc.first_currency, text_of(x.trn_currency, 3));
        mc.first_amount = field_double(x.alloc_trn + 8 * p);
        field_set(mc.second_currency, item_in_trn ? text_of(item_x.trn_currency, 3) : text_of(item.currency, 3));
        mc.second_amount = field_double(x.alloc_orig + 8 * p);
    } else {
        const double allocation = field_double(row + allocation_at(p));
        field_set(mc.first_currency, syskey_get("BASECURR", "00"));
        mc.first_amount = allocation;
        // An item with a transaction currency of its own is converted at its own booked rate:
        // 120.00 EUR on 100.00 base with 25.00 allocated gives 30.00 EUR. Otherwise the journal's
        // currency and the amount already worked out by the caller are used.
        if (item_in_trn) {
            const std::string trn = text_of(item_x.trn_currency, 3);
            field_set(mc.second_currency, trn);
            mc.second_amount = is_base_currency(trn.c_str()) || item.base_amount == 0
                                   ? allocation
                                   : pellround(item_x.trn_amount * allocation / item.base_amount,
                                               curr_decimals(trn.c_str()));
        } else {
            field_set(mc.second_currency, text_of(row + kCurrency, 3));
            mc.second_amount = amount;
        }
    }
    // A failed write is first taken for a duplicate key. If the read below does not find the row,
    // the write failed for another reason and -1 is returned.
    if (FileWrite(kXrefCurrencies, 2, &mc, 0)) return 0;
    // The row of this key is there already: it takes the new currencies.
    char find[RECORD_KEY_MAX + 1] = {};
    std::memcpy(find, mc.xref_key, sizeof mc.xref_key);
    slxrefmc_row old{};
    // The read makes the stored row the current one of slot 2 for the rewrite; its old contents
    // are not used.
    if (!FileRead(kXrefCurrencies, 2, 'D', 1, find, 1, &old, 0)) return -1;
    return FileRewrite(kXrefCurrencies, 2, &mc) ? 0 : -1;
}

// Only the key is taken from cash_row: sl_jrn_line reads the lines from the table again, so a
// changed allocation must be stored before this call.
int sl_advance_journal_line(const void* cash_row) {
    if (!cash_row) return 0;
    const int cash = FileOpen(SLCASH_FILE, 3);
    const int items = FileOpen(kItemsFile, 1);
    if (cash < 0 || items < 0) return -1;
    char key[kTransactionKey + 1] = {};
    std::memcpy(key, cash_row, kTransactionKey);
    return sl_jrn_line(cash, key, items);
}
