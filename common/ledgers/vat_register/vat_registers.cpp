/*
 * Checks VAT register codes, hands out protocol numbers and moves waiting VAT between register
 * entries when items are paid or settled. vatreg_post and vatreg_post_document both fill a
 * transfer and pass it to move_item_entries, which lowers the waiting amounts of an entry and
 * writes a second entry for what moved. Amounts moved can be gathered per VAT code in a summary
 * list, which vatreg_nl_summary later turns into pairs of ledger rows. Slot 1 of a table serves
 * plain reads, while slots 2 and 4 hold row locks. Rows written before a failure are not taken
 * back here, so the caller needs a transaction.
 */
#include "common/ledgers/vat_register/vat_registers.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/ledgers/rounding_rules/rounding_rules.h"
#include "common/ledgers/vat/vat.h"
#include "common/ledgers/vat_analysis/vat_register.h"
#include "common/ledgers/vat_analysis/vat_register_list.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/browse.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/services/record_services.h"
#include "records/services/using.h"
#include "tables/sales_ledger.h"
#include "tables/sales_ledger_items.h"
#include "tables/vat_register.h"
#include "tables/vat_registers.h"

namespace {

constexpr int kRegisters = 102;  // ceregs.m
constexpr int kProtocols = 103;  // cevprot.m
constexpr int kEntries = 224;    // cevatrg.m
constexpr int kProtocolWidth = 10;
// Length of the part of key 4 that move_item_entries builds and compares; it must equal the sum of
// the field widths in its format string.
constexpr int kKey4Length = 51;
// Key 1 is taken as the first 54 bytes of the cevatrg.m row, so the row layout and this length
// have to change together.
constexpr int kKey1Length = 54;
constexpr int kExtRegister = 0;   // the item extension struct: register code
// Offsets in bytes from the start of the extension: the code takes bytes 0 to 2 and the number
// bytes 6 to 15. A change in the extension's layout must be followed here.
constexpr int kExtProtocol = 6;   // and its protocol number

// Pads or cuts a code to the three characters the keys are stored with: "1" becomes "1" and two
// spaces, "0012" becomes "001", and null becomes three spaces.
std::string reg_key(const char* code) {
    char key[4];
    std::snprintf(key, sizeof key, "%-3.3s", code ? code : "");
    return key;
}

bool blank(const char* text) {
    return !text || std::string_view(text).find_first_not_of(' ') == std::string_view::npos;
}

// Row filter for the browser, which hands over the raw bytes of a row; the cast relies on the
// browsed table being ceregs.m.
int normal_only(const char* row) { return reinterpret_cast<const ceregs_row*>(row)->type[0] == 'N'; }

// Reads the protocol row of a register with its row lock into row (slot),
// waiting a second at a time while another user holds it. The status.
int read_protocol_locked(const char* register_code, cevprot_row* row, int slot) {
    // On success the row stays locked in this slot, and the caller has to release it through
    // advance_protocol or FileUnlock. Two rows held at once need two different slots.
    const int handle = FileOpen(kProtocols, slot);
    if (handle < 0) return handle;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", reg_key(register_code).c_str());
    return read_locked_waiting(handle, key, row, sizeof *row, "cevprot", false);
}

// Takes the next number of a locked protocol row for day and rewrites it.
int advance_protocol(cevprot_row* row, long day, char* out, int slot) {
    char number[kProtocolWidth + 1];
    std::snprintf(number, sizeof number, "%-10.10s", row->last_protocol);
    // Works on a terminated copy padded to ten characters, because the increment walks exactly
    // that many positions from the right.
    vatreg_protocol_increment(number);
    std::snprintf(out, kProtocolWidth + 1, "%-10.10s", number);
    field_set(row->last_protocol, number);
    row->last_date = static_cast<int32_t>(day);
    // The status is saved before the unlock and put back into errcode after it, so that the unlock
    // cannot hide a failed rewrite. By then out already holds the new number, so callers must test
    // the answer before using it.
    const int status = FileRewrite(kProtocols, slot, row) ? 0 : errcode;
    FileUnlock(kProtocols, slot);
    errcode = status;
    return status;
}

// Two-digit form of a year that may have four digits.
std::string two_digit_year(const char* year) {
    // Trailing blanks go first, so that "2009" gives "09" and a blank-padded "09" is not reduced
    // to its blanks. A year of one or two characters is returned as it is.
    const std::string y(rtrim(year ? year : ""));
    return y.size() > 2 ? y.substr(y.size() - 2) : y;
}

}  // namespace

// ---------------------------------------------------------------- registers

int vatreg_browse(char* code, const char* mode) {
    // Lets the user pick a register, with mode 'N' showing just the rows of type 'N'. The answer
    // is -1 whether or not a row was picked or the table opened; the caller sees a choice by the
    // changed code, which needs room for four bytes.
    const int handle = FileOpen(kRegisters, 1);
    if (handle >= 0) {
        const bool normal = mode && mode[0] == 'N';
        ceregs_row row{};
        char key[5] = {};
        std::snprintf(key, sizeof key, "%s", reg_key(code).c_str());
        // The columns point into row, which the browser fills for each line, so row has to live
        // until browse returns.
        BrFormat(1, fmsg("register"), BR_TEXT, 3, 0, row.register_);
        BrFormat(2, fmsg("description"), BR_TEXT, 30, 0, row.description);
        BrFormat(3, fmsg("type"), BR_TEXT, 1, 0, row.type);
        if (!normal) BrFormat(4, fmsg("normal_reg"), BR_TEXT, 3, 0, row.normal_register);
        if (normal) BrSelrec(normal_only);
        BrTitle(fmsg("vat_registers"));
        // The column count must match the columns formatted above, where the fourth is left out
        // for mode 'N'. The code is replaced just when browse answers 9; after any other answer
        // the caller's code stays.
        if (browse(normal ? 3 : 4, handle, key, 3, 1, &row, sizeof row) == 9) std::snprintf(code, 4, "%s", row.register_);
    }
    fnkey = 0;
    return -1;
}

// A null row makes this a plain test of existence: the record is then read into a local buffer and
// dropped.
bool vatreg_read(const char* code, ceregs_row* row) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", reg_key(code).c_str());
    ceregs_row own{};
    return FileRead(kRegisters, 1, 'D', 1, key, 0, row ? row : &own, 0) != 0;
}

// Answers -1 when the code is accepted and 0 after a pop-up has refused it. A blank code passes in
// general but not in mode 'N', where a register of type 'N' must be named.
int vatreg_validate(const char* code, const char* mode) {
    const bool normal = mode && mode[0] == 'N';
    if (blank(code) && !normal) return -1;
    ceregs_row row{};
    const bool found = !blank(code) && vatreg_read(code, &row);
    if (normal && (!found || row.type[0] != 'N')) {
        fpopmsg("invalid_normal_reg", code ? code : "");
        return 0;
    }
    if (!found) {
        fpopmsg("invalid_reg", code ? code : "");
        return 0;
    }
    return -1;
}

// Gives three blanks when the register is not found, so out is a full-width code in either case.
// It needs four bytes.
void vatreg_normal_reg(const char* code, char* out) {
    ceregs_row row{};
    if (vatreg_read(code, &row)) std::snprintf(out, 4, "%-3.3s", row.normal_register);
    else std::snprintf(out, 4, "%-3.3s", "");
}

// Like vatreg_validate but without pop-ups. The caller decides through blank_ok whether a blank
// code passes, and a blank list of types admits a register of whatever type. When row is given, it
// receives the register even if its type is then refused.
int vatreg_allowed(const char* code, ceregs_row* row, int blank_ok, const char* types) {
    if (blank(code)) return blank_ok ? 1 : 0;
    ceregs_row own{};
    ceregs_row* r = row ? row : &own;
    if (!vatreg_read(code, r)) return 0;
    if (blank(types)) return 1;
    // The type is tested first because strchr also finds the terminating zero of a string: a
    // register with an empty type would otherwise match every list.
    return r->type[0] && std::strchr(types, r->type[0]) ? 1 : 0;
}

// ---------------------------------------------------------------- protocol numbers

void vatreg_protocol_increment(char* number) {
    // Counts up from the right as on paper, passing over characters that are not digits and
    // carrying across them: "2009/00099" becomes "2009/00100" and "2009/99999" becomes
    // "2010/00000". If all digits are nines they all turn to zero and no digit is added. A number
    // without digits stays as it is.
    for (int i = kProtocolWidth - 1; i >= 0; --i) {
        if (number[i] < '0' || number[i] > '9') continue;
        if (number[i] < '9') {
            ++number[i];
            return;
        }
        number[i] = '0';
    }
}

// Answers 1 with the number in out, or 0 when the protocol row cannot be read, the date is refused
// or the rewrite fails. An unknown register also answers 1, with ten blanks as its number, so a
// caller that needs a real number has to look at out.
int vatreg_next_protocol(char* out, const char* register_code, const char* date, int refuse_earlier) {
    if (!vatreg_read(register_code, nullptr)) {
        // No register, nothing to number: the caller gets no number.
        std::snprintf(out, kProtocolWidth + 1, "%-10.10s", "");
        return 1;
    }
    const long day = datchk(date ? date : "");
    cevprot_row row{};
    if (read_protocol_locked(register_code, &row, 2) < 0) return 0;
    // The comparison is made under the row lock, so no other user can move last_date between the
    // test and the rewrite. A date equal to the last one is accepted.
    if (refuse_earlier && day < row.last_date) {
        FileUnlock(kProtocols, 2);
        return 0;
    }
    return advance_protocol(&row, day, out, 2) >= 0 ? 1 : 0;
}

// Tests the date without a lock and without taking a number. Its answer can be out of date by the
// time a number is drawn, which is why vatreg_next_protocol can repeat the test under the lock.
int vatreg_date_ok(const char*, const char* register_code, const char* date, char* out_date) {
    if (!vatreg_read(register_code, nullptr)) return 1;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", reg_key(register_code).c_str());
    cevprot_row row{};
    // A register that has no protocol row yet has no last date to fall behind, so the date passes.
    if (!FileRead(kProtocols, 1, 'D', 1, key, 0, &row, 0)) return 1;
    if (datchk(date ? date : "") >= row.last_date) return 1;
    // Tells the caller which date stands in the way; nine bytes hold "DD/MM/YY" and its
    // terminator. In the cases that answer 1 out_date is left untouched.
    std::snprintf(out_date, 9, "%s", datconv(row.last_date).c_str());
    return 0;
}

// Takes a number from each of two registers, or refuses before either is advanced. Unlike
// vatreg_next_protocol, it answers 0 when a register is unknown.
int vatreg_next_protocols(char* out1, char* out2, const char* register1, const char* register2, const char* date,
                          int refuse_earlier) {
    if (!vatreg_read(register1, nullptr) || !vatreg_read(register2, nullptr)) return 0;
    const long day = datchk(date ? date : "");
    cevprot_row first{};
    cevprot_row second{};
    if (read_protocol_locked(register1, &first, 2) < 0) return 0;
    // Both rows are locked before either is changed. Slot 4 keeps the second lock apart from the
    // first in slot 2, and a failure here has to release the first.
    if (read_protocol_locked(register2, &second, 4) < 0) {
        FileUnlock(kProtocols, 2);
        return 0;
    }
    // A date too early for one register refuses both, since raising just one number would leave a
    // gap in that register.
    if (refuse_earlier && (day < first.last_date || day < second.last_date)) {
        FileUnlock(kProtocols, 2);
        FileUnlock(kProtocols, 4);
        return 0;
    }
    // Both calls are made whatever the first one answers, because advance_protocol is also what
    // releases each lock.
    const int a = advance_protocol(&first, day, out1, 2);
    const int b = advance_protocol(&second, day, out2, 4);
    return a >= 0 && b >= 0 ? 1 : 0;
}

// ---------------------------------------------------------------- summaries

int vatreg_summary_create(ll_list* summary) {
    *summary = ll_list{};
    // The list is keyed on the first three bytes of the node, its VAT code, and is unique in it,
    // so vatreg_summary_add finds at most one node to add to.
    summary->data_size = sizeof(vatreg_summary_node);
    summary->dup_mode = 'U';
    summary->key_count = 1;
    summary->key_offset[0] = 0;
    summary->key_length[0] = 3;
    return ll_create(summary);
}

void vatreg_summary_add(ll_list* summary, const char* vat_code, double moved1, double moved2,
                        const char* transfer_account, const char* vat_account, const char* currency) {
    char key[4];
    std::snprintf(key, sizeof key, "%-3.3s", vat_code ? vat_code : "");
    vatreg_summary_node node{};
    // A code already in the list just has its amounts raised; the accounts and the currency stay
    // those of the first call for that code. Moves of 10 and then 5 for one code leave a single
    // node of 15.
    if (ll_read(summary, 'D', 0, key, &node)) {
        node.moved1 += moved1;
        node.moved2 += moved2;
        ll_rewrite(summary, &node);
        return;
    }
    std::memcpy(node.vat_code, key, sizeof node.vat_code);
    std::snprintf(node.vat_account, sizeof node.vat_account, "%s", vat_account ? vat_account : "");
    std::snprintf(node.transfer_account, sizeof node.transfer_account, "%s", transfer_account ? transfer_account : "");
    std::snprintf(node.currency, sizeof node.currency, "%s", currency ? currency : "");
    node.moved1 = moved1;
    node.moved2 = moved2;
    ll_write(summary, &node);
}

int vatreg_nl_rows_create(ll_list* rows) {
    *rows = ll_list{};
    // The 36 key bytes are the letter (1), VAT code (3), account (16), year (4), period (2) and
    // reference (10), in the order vatreg_nl_summary prints them.
    rows->data_size = sizeof(vatreg_nl_row);
    rows->dup_mode = 'U';
    rows->key_count = 1;
    rows->key_offset[0] = 0;
    rows->key_length[0] = 36;
    return ll_create(rows);
}

// Empties the summary into ledger rows, two for each VAT code: letter 'P' on the VAT account with
// the sign turned, and letter 'N' on the transfer account with the sign kept. A moved amount of 20
// gives -20 and +20, so each pair adds up to zero.
void vatreg_nl_summary(ll_list* rows, ll_list* summary, const char* year, const char* period, const char* date,
                       const char*, const char* op, double rate, const char* reference) {
    vatreg_summary_node node{};
    for (int more = ll_read0(summary, 'F', &node); more; more = ll_read0(summary, 'N', &node)) {
        for (const char letter : {'P', 'N'}) {
            const double sign = letter == 'P' ? -1 : 1;
            vatreg_nl_row row{};
            std::snprintf(row.key, sizeof row.key, "%c%-3.3s%-16.16s%-4.4s%-2.2s%-10.10s", letter, node.vat_code,
                          letter == 'P' ? node.vat_account : node.transfer_account, year ? year : "",
                          period ? period : "", reference ? reference : "");
            vatreg_nl_row stored{};
            char key[sizeof row.key];
            std::memcpy(key, row.key, sizeof key);
            // A row with the same 36-byte key takes the amounts on top of its own and keeps its
            // first date, rate and op. Several summaries can thus be run into one list of rows.
            if (ll_read(rows, 'D', 0, key, &stored)) {
                stored.amount1 += sign * node.moved1;
                stored.amount2 += sign * node.moved2;
                ll_rewrite(rows, &stored);
                continue;
            }
            std::snprintf(row.date, sizeof row.date, "%s", date ? date : "");
            row.amount1 = sign * node.moved1;
            row.amount2 = sign * node.moved2;
            row.rate = rate;
            std::snprintf(row.op, sizeof row.op, "%s", op ? op : "");
            ll_write(rows, &row);
        }
    }
    // Cleared so that the same list can serve the next payment without its amounts being posted
    // twice.
    ll_clear(summary);
}

// ---------------------------------------------------------------- transfer on payment

namespace {

// What the transfer needs of the paid item.
struct paid_item {
    std::string year;
    std::string period;
    std::string type;
    double amount = 0;       // in the item's currency
    double outstanding = 0;  // in the item's currency, before this payment
    std::string register_code;
    std::string protocol;
};

bool item_facts(const void* item, const void* item_ext, const char* ledger, paid_item* out) {
    // Items of other ledgers have another row layout, so the cast below holds for "SL" alone.
    // Callers treat false as nothing to move.
    if (std::strncmp(ledger, "SL", 2) != 0) return false;
    const auto* row = static_cast<const slitem_row*>(item);
    out->year = two_digit_year(std::string(field_text(row->year)).c_str());
    out->period = std::string(rtrim(field_text(row->period)));
    out->type = std::string(rtrim(field_text(row->item_type)));
    out->amount = row->currency_amount;
    out->outstanding = row->outstanding_currency;
    const char* ext = static_cast<const char*>(item_ext);
    // Without an extension the register and protocol stay blank, and the key built from them later
    // finds just the entries that have them blank too.
    out->register_code = ext ? std::string(field_text(ext + kExtRegister, 3)) : "";
    out->protocol = ext ? std::string(field_text(ext + kExtProtocol, kProtocolWidth)) : "";
    return true;
}

constexpr int kCompensation = 474;  // cecpvat.m

// The first compensation row of a compensation item of the ledger.
bool first_compensation_row(const char* reference, const char* ledger, cecpvat_row* out) {
    const int handle = FileOpen(kCompensation, 1);
    if (handle < 0) return false;
    char wanted[11];
    std::snprintf(wanted, sizeof wanted, "%-10.10s", reference ? reference : "");
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s%-3.3s", wanted, "");
    // The key carries a blank VAT code, which sorts ahead of the codes in use. The exact read
    // mainly sets the position, and the next read then steps to the first row of the reference.
    bool more = dbi_read(handle, DBI_EQUAL, key, 1, 0, out, sizeof *out) >= 0;
    if (!more) more = dbi_read(handle, DBI_NEXT, key, 1, 0, out, sizeof *out) >= 0;
    for (; more && std::memcmp(out->reference, wanted, 10) == 0;
         more = dbi_read(handle, DBI_NEXT, key, 1, 0, out, sizeof *out) >= 0)
        if (std::strncmp(out->ledger, ledger, 2) == 0) return true;
    return false;
}

// The compensation row of the item, VAT code and ledger, read with its
// row lock (slot 2), waiting while another user holds it.
bool compensation_row_locked(const char* reference, const char* vat_code, const char* ledger, cecpvat_row* out) {
    const int handle = FileOpen(kCompensation, 2);
    if (handle < 0) return false;
    char key[RECORD_KEY_MAX + 1] = {};
    // Reference (10), VAT code (3) and ledger (2) make the 15-byte key that
    // document_compensation_add also copies to the front of a new row.
    std::snprintf(key, sizeof key, "%-10.10s%-3.3s%-2.2s", reference ? reference : "", vat_code, ledger);
    return read_locked_waiting(handle, key, out, sizeof *out, "cecpvat", false) >= 0;
}

struct moved_amounts {
    double one = 0;
    double two = 0;
    // Kept apart from the amounts because a move can take effect with both at zero, for example
    // PART on an item whose amount is 0.
    bool effect = false;
};

// The amounts one entry moves under mode, taken from its waiting amounts.
// What the move takes its amounts from: the entry itself, or for a
// compensation item its compensation row.
struct move_source {
    // These point into the row that is rewritten afterwards, so lowering them in amounts_to_move
    // is what changes the stored waiting amounts.
    double* waiting1;
    double* waiting2;
    double initial1;
    double initial2;
};

// The amounts one entry moves under mode, taken from the waiting amounts
// of source; for a compensation item the entry's own waiting amounts go
// down by the same amounts.
moved_amounts amounts_to_move(cevatrg_row& entry, move_source source, bool compensation, const paid_item& item,
                              double payment, const char* mode, int base_dec, int currency_dec,
                              const char* rounding_mode, const char* currency) {
    moved_amounts m;
    // True when this payment brings the item's outstanding amount to zero, compared after rounding
    // so that tiny binary remainders do not count.
    const bool clears = pellround(item.outstanding - payment, currency_dec, 0) == 0;
    const std::string_view how = mode;
    bool all = false;
    // ALL moves everything waiting on a payment other than zero, END waits for the payment that
    // clears the item, and PART moves a share with each payment. An unknown mode moves nothing and
    // leaves effect false.
    if (how == "ALL") {
        all = payment != 0;
    } else if (how == "END") {
        all = clears;
    } else if (how == "PART") {
        m.effect = true;
        if (pellround(item.amount, 6, 0) == 0) return m;
        // The share is taken from the initial amounts and not from what is still waiting. An item
        // of 120 with 20 initial VAT moves 10 for a payment of 60, whatever earlier payments
        // moved.
        double one = std::fabs(payment * source.initial1 / item.amount);
        double two = std::fabs(payment * source.initial2 / item.amount);
        cerrule_row rule{};
        if (round_rule_apply(std::string(field_text(entry.vat_code, 3)).c_str(), &rule, 0)) {
            // An entry without an exchange rate is rounded as if its rate were 1. The VAT code's
            // rule adjusts both amounts together before each is rounded to its own decimals.
            const double rate = entry.exchange_rate != 0 ? entry.exchange_rate : 1;
            round_by_rule(&two, &one, rule.rule, rate, base_dec, currency_dec, rounding_mode, currency);
        }
        one = pellround(one, base_dec, 0);
        two = pellround(two, currency_dec, 0);
        // The clearing payment takes the exact remainder, so rounding leaves nothing behind. With
        // no rounding rule, 20 over three payments of 40 on an item of 120 moves 6.67, 6.67 and
        // then 6.66. The cap keeps an earlier payment from taking more than is waiting.
        if (one > *source.waiting1 || clears) one = *source.waiting1;
        if (two > *source.waiting2 || clears) two = *source.waiting2;
        m.one = one;
        m.two = two;
    } else {
        return m;
    }
    if (how != "PART") {
        if (!all) return m;
        m.effect = true;
        m.one = *source.waiting1;
        m.two = *source.waiting2;
    }
    *source.waiting1 = pellround(*source.waiting1 - m.one, base_dec, 0);
    *source.waiting2 = pellround(*source.waiting2 - m.two, currency_dec, 0);
    if (compensation) {
        entry.waiting1 = pellround(entry.waiting1 - m.one, base_dec, 0);
        entry.waiting2 = pellround(entry.waiting2 - m.two, currency_dec, 0);
    }
    return m;
}

}  // namespace

namespace {

// What one transfer call moves with: the payment and its posting, and the
// normal register's number, taken once the first entry moves.
struct transfer {
    double payment = 0;
    // The text pointers are borrowed from the caller and have to outlive the move. Both functions
    // that fill a transfer put "" in place of null, since the texts are formatted and compared
    // without further tests.
    const char* reference = "";
    const char* mode = "";
    const char* account = "";
    const char* currency = "";
    const char* ledger = "SL";
    int base_dec = 2;
    int currency_dec = 2;
    int refuse_earlier = 0;
    const char* date = "";
    const char* period = "";
    const char* year = "";
    const char* default_transfer_account = "";
    const char* rounding_mode = "NONE";
    ll_list* summary = nullptr;
    const char* description = "";
    char protocol[kProtocolWidth + 1] = {};
    // Lives in the transfer and not in the item loop, so that all items moved with one transfer
    // share the number in protocol.
    bool numbered = false;
    int moved = 0;  // entries moved
    // Mode letter 'D': the moved entries stay in their register and
    // protocol with the flag 'P', and the document keeps what it moved in
    // its compensation rows.
    bool by_document = false;
    const char* document = "";
};

// Adds the moved amounts of one entry to the document's compensation row
// (reference, VAT code, ledger), making the row when it is new. false when
// the row could not be written.
bool document_compensation_add(const transfer& t, const std::string& vat_code, const std::string& source,
                               const std::string& type, double one, double two);

// Moves the waiting entries of one paid item. 1 when the move took effect.
int move_item_entries(const paid_item& paid, transfer& t, int& outcome);

}  // namespace

// Answers 1 when the move took effect and 0 when not, with the reason in result if the caller
// passed one. Mode NONE, a missing mode or ledger and a ledger other than "SL" all answer 0 with
// VATREG_POST_OK, so 0 alone is no error.
int vatreg_post(const void* item, double payment, const char* reference, const char* mode, const char* account,
                const char* currency, const char* ledger, int base_dec, int currency_dec, int refuse_earlier,
                const char* date, const char* period, const char* year, const char* default_transfer_account,
                const char* rounding_mode, int* result, ll_list* summary, const void* item_ext,
                const char* description) {
    int own_result = 0;
    int& outcome = result ? *result : own_result;
    outcome = VATREG_POST_OK;
    if (!mode || std::strcmp(mode, "NONE") == 0 || !ledger) return 0;
    // The item's state has to be the one before this payment: amounts_to_move subtracts the
    // payment from the outstanding amount itself, and one already lowered would be reduced twice.
    paid_item paid;
    if (!item_facts(item, item_ext, ledger, &paid)) return 0;
    transfer t;
    t.payment = payment;
    t.reference = reference ? reference : "";
    t.mode = mode;
    t.account = account ? account : "";
    t.currency = currency ? currency : "";
    t.ledger = ledger;
    t.base_dec = base_dec;
    t.currency_dec = currency_dec;
    t.refuse_earlier = refuse_earlier;
    t.date = date ? date : "";
    t.period = period ? period : "";
    t.year = year ? year : "";
    t.default_transfer_account = default_transfer_account ? default_transfer_account : "";
    t.rounding_mode = rounding_mode ? rounding_mode : "NONE";
    t.summary = summary;
    t.description = description ? description : "";
    return move_item_entries(paid, t, outcome);
}

namespace {

bool document_compensation_add(const transfer& t, const std::string& vat_code, const std::string& source,
                               const std::string& type, double one, double two) {
    cecpvat_row row{};
    const bool found = compensation_row_locked(t.document, vat_code.c_str(), t.ledger, &row);
    if (!found) {
        row = cecpvat_row{};
        char key[32];
        std::snprintf(key, sizeof key, "%-10.10s%-3.3s%-2.2s", t.document, vat_code.c_str(), t.ledger);
        // The first 15 bytes of the row are its key, so the formatted text fills reference, VAT
        // code and ledger in one copy; the terminator is left out.
        std::memcpy(&row, key, 15);
        field_set(row.source_reference, source);
        field_set(row.source_type, type);
    }
    // What the document took over becomes both its initial and its waiting VAT. Items that move 10
    // and then 5 for one code leave 15 in each, from which a later payment of the compensation
    // item takes its share.
    row.initial1 += one;
    row.initial2 += two;
    row.waiting1 += one;
    row.waiting2 += two;
    const int ok = found ? FileRewrite(kCompensation, 2, &row) : FileWrite(kCompensation, 2, &row, 0);
    if (found) FileUnlock(kCompensation, 2);
    return ok != 0;
}

int move_item_entries(const paid_item& paid, transfer& t, int& outcome) {
    const double payment = t.payment;
    const char* reference = t.reference;
    const char* mode = t.mode;
    const char* account = t.account;
    const char* currency = t.currency;
    const char* ledger = t.ledger;
    const int base_dec = t.base_dec;
    const int currency_dec = t.currency_dec;
    const char* date = t.date;
    const char* default_transfer_account = t.default_transfer_account;
    ll_list* summary = t.summary;
    const char* ledger_set = "R ";
    const double ledger_sign = 1;

    // A compensation item moves the VAT of the document it stands for.
    const bool compensation = using_da0370() && paid.type == "COP";
    // The entries are filed under the document that first brought the VAT. For a compensation
    // item, its reference and type are therefore replaced by the source kept in its first
    // compensation row, and without such a row there is nothing to move.
    std::string sought_reference = reference;
    std::string sought_type = paid.type;
    if (compensation) {
        cecpvat_row first{};
        if (!first_compensation_row(reference, ledger, &first)) return 0;
        sought_reference = std::string(rtrim(field_text(first.source_reference)));
        sought_type = std::string(rtrim(field_text(first.source_type)));
    }
    char key4[kKey4Length + 1];
    // The widths add up to kKey4Length: 2 + 2 + 8 + 2 + 3 + 10 + 8 + 3 + 3 + 10 = 51. Each field
    // is padded and cut, so a short value cannot shift those behind it.
    std::snprintf(key4, sizeof key4, "%-2.2s%-2.2s%-8.8s%-2.2s%-3.3s%-10.10s%-8.8s%-*.*s%-3.3s%-10.10s",
                  paid.year.c_str(), paid.period.c_str(), _wdname, ledger, sought_type.c_str(),
                  sought_reference.c_str(), account, 3, 3, currency ? currency : "", paid.register_code.c_str(),
                  paid.protocol.c_str());
    // Two handles are needed: the reader keeps its place in key 4 while the writer locks and
    // rewrites rows through key 1.
    const int reader = FileOpen(kEntries, 1);
    const int writer = FileOpen(kEntries, 2);
    if (reader < 0 || writer < 0) return 0;

    char position[RECORD_KEY_MAX + 1] = {};
    // The reads put the key of the row they found into position, and the loop compares it with
    // key4 to see when the item's entries end.
    std::memcpy(position, key4, kKey4Length);
    bool effect = false;
    char* new_protocol = t.protocol;
    bool& numbered = t.numbered;
    cevatrg_row scan{};
    // The first entry may carry the sought key itself.
    bool more = dbi_read(reader, DBI_EQUAL, position, 4, 0, &scan, sizeof scan) >= 0;
    if (!more) more = dbi_read(reader, DBI_NEXT, position, 4, 0, &scan, sizeof scan) >= 0;
    for (; more && std::memcmp(position, key4, kKey4Length) == 0;
         more = dbi_read(reader, DBI_NEXT, position, 4, 0, &scan, sizeof scan) >= 0) {
        char key1[RECORD_KEY_MAX + 1] = {};
        std::memcpy(key1, &scan, kKey1Length);
        cevatrg_row entry{};
        // The scanned row was read without a lock and may have changed since. The entry is read
        // again under the lock, and just this second copy is used for the amounts. One that can no
        // longer be read is passed over.
        if (read_locked_waiting(writer, key1, &entry, sizeof entry, "cevatrg", false) < 0) continue;
        vat_register_entry moved{};
        vatreg_key_unpack(&moved, entry, nullptr);
        const std::string vat_code(rtrim(field_text(entry.vat_code, 3)));
        cevat_ext code_ext{};
        // An entry with a bad VAT code is left as it was and the rest of the item goes on. The
        // call can therefore answer 1 while outcome still reports the bad code.
        if (!vat_code_check(vat_code.c_str(), nullptr, VAT_CHECK_SILENT, 0, ledger_set, &code_ext)) {
            outcome = VATREG_POST_BAD_CODE;
            FileUnlock(kEntries, 2);
            continue;
        }
        char transfer_account[17] = {};
        char vat_account[17] = {};
        // Accounts matter just when the caller gathers a summary. The code's own pending account
        // comes first, then the default, and an entry with neither is skipped before anything in
        // it has been changed.
        if (summary) {
            std::snprintf(transfer_account, sizeof transfer_account, "%s",
                          std::string(rtrim(field_text(code_ext.pending_account))).c_str());
            if (!transfer_account[0])
                std::snprintf(transfer_account, sizeof transfer_account, "%s",
                              default_transfer_account ? std::string(rtrim(default_transfer_account)).c_str() : "");
            if (!transfer_account[0]) {
                outcome = VATREG_POST_NO_ACCOUNT;
                FileUnlock(kEntries, 2);
                continue;
            }
            vat_nl_code(vat_code.c_str(), vat_account, VAT_CHECK_SILENT);
        }
        const std::string normal(rtrim(field_text(entry.normal_register)));
        // The new entry starts as a copy of the old one and is filed in the normal register. The
        // place it came from is kept beside it: the first three characters of the old protocol
        // field are the register and the next ten its number.
        field_set(moved.register_code, normal);
        field_set(moved.other_register, field_text(entry.protocol, 3));
        field_set(moved.other_protocol, field_text(entry.protocol + 3, kProtocolWidth));
        field_set(moved.normal_register, "");
        moved.normal_flag = 'N';
        // Moving by document undoes the change of register: the entry keeps the register it came
        // from, and further down its old number.
        if (t.by_document) {
            field_set(moved.register_code, field_text(entry.protocol, 3));
            moved.normal_flag = 'P';
        }
        field_set(moved.posting_date, date ? date : "");
        field_set(moved.period, t.period);
        field_set(moved.year, two_digit_year(t.year));

        cecpvat_row comp{};
        // Locked before any amount is worked out, because the waiting amounts of this row are the
        // source of the move. From here on each way out has to release this lock as well as the
        // entry's.
        if (compensation && !compensation_row_locked(reference, vat_code.c_str(), ledger, &comp)) {
            FileUnlock(kEntries, 2);
            continue;
        }
        const move_source source = compensation
                                       ? move_source{&comp.waiting1, &comp.waiting2, comp.initial1, comp.initial2}
                                       : move_source{&entry.waiting1, &entry.waiting2, entry.initial1, entry.initial2};
        const moved_amounts m = amounts_to_move(entry, source, compensation, paid, payment, mode, base_dec,
                                                currency_dec, t.rounding_mode, currency);
        // The VAT follows the paid share of the item in every mode, apart from the waiting
        // amounts: 60 paid of 120 on a VAT of 20 gives 10. An item amount of 0 gives a share of 0
        // and avoids the division.
        const double share = paid.amount != 0 ? payment / paid.amount : 0;
        moved.vat = pellround(std::fabs(share * entry.vat_amount), currency_dec, 0);
        if (blank(currency)) moved.base_vat = pellround(moved.vat, base_dec, 0);
        else moved.base_vat = entry.exchange_rate != 0 ? pellround(std::fabs(moved.vat / entry.exchange_rate), base_dec, 0) : 0;
        moved.waiting1 = m.one;
        moved.waiting2 = m.two;
        field_set(moved.text, t.description);
        if (m.effect) effect = true;
        if (effect && !numbered && !t.by_document) {
            // The normal register's number is taken once the move takes
            // effect, so that a payment that moves nothing leaves no gap in
            // its numbering; it is still taken before anything is written.
            if (!vatreg_next_protocol(new_protocol, normal.c_str(), date, t.refuse_earlier)) {
                if (compensation) FileUnlock(kCompensation, 2);
                FileUnlock(kEntries, 2);
                outcome = VATREG_POST_DATE_REFUSED;
                return 0;
            }
            numbered = true;
        }
        field_set(moved.register_protocol,
                  t.by_document ? field_text(entry.protocol + 3, kProtocolWidth) : std::string_view(new_protocol));
        // The old entry is rewritten before the new one is added and the compensation rows follow.
        // A failure in any of these writes ends the move at once with VATREG_POST_WRITE_FAILED,
        // even if earlier entries have already moved.
        if (effect) {
            if (!FileRewrite(kEntries, 2, &entry)) {
                if (compensation) FileUnlock(kCompensation, 2);
                FileUnlock(kEntries, 2);
                outcome = VATREG_POST_WRITE_FAILED;
                return 0;
            }
            if (!vat_register_write(moved)) {
                // The caller's transaction takes back the rewritten entry.
                if (compensation) FileUnlock(kCompensation, 2);
                FileUnlock(kEntries, 2);
                outcome = VATREG_POST_WRITE_FAILED;
                return 0;
            }
            ++t.moved;
            if (t.by_document &&
                !document_compensation_add(t, vat_code, sought_reference, sought_type, m.one, m.two)) {
                if (compensation) FileUnlock(kCompensation, 2);
                FileUnlock(kEntries, 2);
                outcome = VATREG_POST_WRITE_FAILED;
                return 0;
            }
            if (compensation && !FileRewrite(kCompensation, 2, &comp)) {
                FileUnlock(kCompensation, 2);
                FileUnlock(kEntries, 2);
                outcome = VATREG_POST_WRITE_FAILED;
                return 0;
            }
            if (summary) {
                // The document type stands after the two ledger characters. For "CRN" the moved
                // amounts are subtracted from the summary, so it offsets other documents with the
                // same VAT code.
                const double sign = std::strncmp(entry.ledger_type + 2, "CRN", 3) == 0 ? -ledger_sign : ledger_sign;
                vatreg_summary_add(summary, vat_code.c_str(), sign * m.one, sign * m.two, transfer_account,
                                   vat_account, currency);
            }
        }
        if (compensation) FileUnlock(kCompensation, 2);
        FileUnlock(kEntries, 2);
    }
    return effect ? 1 : 0;
}

}  // namespace

namespace {

constexpr int kCrossReferences = 313;  // slxrefr.m
constexpr int kItems = 76;             // slitem.m
constexpr int kItemExtension = 187;
constexpr int kItemRegisterExt = 220;  // slitemg.m: the item's register and protocol

// Where vatreg_find_item stands: the document and the last cross
// reference it delivered.
struct find_position {
    std::string document;  // account and document, 18 characters
    std::string last_key;  // key 1 of the last cross reference delivered
};

// One position for the whole process: a search for another document, or for a ledger other than
// "SL", drops the one in progress, so two searches cannot be interleaved.
find_position& position_of_find() {
    static find_position p;
    return p;
}

}  // namespace

// Delivers one settled item per call and goes on after it at the next call with the same account
// and document. It answers 0 at the end and forgets its place, so one more call starts from the
// beginning.
int vatreg_find_item(const char* ledger, const char* account, const char* document, double document_amount,
                     vatreg_found_item* out) {
    find_position& at = position_of_find();
    if (!ledger || std::strncmp(ledger, "SL", 2) != 0) {
        at = find_position{};
        return 0;
    }
    char wanted[19];
    std::snprintf(wanted, sizeof wanted, "%-8.8s%-10.10s", account ? account : "", document ? document : "");
    // A new search starts from the bare 18-character prefix, which sorts ahead of the full keys
    // beginning with it.
    if (at.document != wanted) at = find_position{wanted, wanted};
    const int handle = FileOpen(kCrossReferences, 1);
    if (handle < 0) return 0;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", at.last_key.c_str());
    // The row itself is not wanted here. The read just sets the position at the last key
    // delivered, so that the next read goes on behind it.
    dbi_read(handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
    slxrefr_row xref{};
    while (dbi_read(handle, DBI_NEXT, key, 1, 0, &xref, sizeof xref) >= 0 && std::memcmp(key, wanted, 18) == 0) {
        // Noted before the tests below, so that a cross reference passed over now is not looked at
        // again by the next call.
        at.last_key.assign(key, sizeof xref.xref_key);
        // Only compensations carry waiting VAT over to the items they settle.
        if (std::strncmp(xref.further2, "COP", 3) != 0) continue;
        char item_key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(item_key, sizeof item_key, "%-8.8s%-10.10s", account ? account : "", xref.item_reference);
        slitem_row item{};
        std::array<char, kItemExtension> ext{};
        // The columns have to be marked before the read, which then fills ext with the item's
        // register and protocol.
        FXMarkColumns(kItems, kItemRegisterExt);
        if (!FileReadx(kItems, 1, -1, 'D', 1, item_key, 0, &item, ext.data(), 0, 0, kItemExtension)) continue;
        *out = vatreg_found_item{};
        std::snprintf(out->reference, sizeof out->reference, "%s", xref.item_reference);
        std::snprintf(out->register_code, sizeof out->register_code, "%.3s", ext.data() + kExtRegister);
        std::snprintf(out->protocol, sizeof out->protocol, "%.10s", ext.data() + kExtProtocol);
        std::snprintf(out->year, sizeof out->year, "%s", two_digit_year(item.year).c_str());
        std::snprintf(out->period, sizeof out->period, "%.2s", item.period);
        // The item's size against the document without its sign: 60 of 120 gives 0.5. A document
        // amount of 0 gives 0 in place of a division by zero.
        out->ratio = document_amount != 0 ? std::fabs(item.currency_amount / document_amount) : 0;
        return 1;
    }
    at = find_position{};
    return 0;
}

// Moves the waiting VAT of all items that compensations of this document settle. Answers the
// number of entries moved, or -1 after a failed write; 0 means that nothing was waiting or the
// mode was NONE.
int vatreg_post_document(const char* ledger, const char* account, const char* document, double document_amount,
                         const char* mode, int base_dec, int currency_dec, const char* date, const char* period,
                         const char* year, const char* description) {
    if (!mode || std::strcmp(mode, "NONE") == 0) return 0;
    transfer t;
    // The caller's mode just chooses whether to move by document; the amounts are always moved in
    // full. The summary stays null, so no accounts are required, and refuse_earlier stays 0, so an
    // early date does not stop the numbering.
    t.mode = "ALL";
    t.by_document = mode[0] == 'D';
    t.document = document ? document : "";
    t.account = account ? account : "";
    t.ledger = ledger ? ledger : "";
    t.base_dec = base_dec;
    t.currency_dec = currency_dec;
    t.date = date ? date : "";
    t.period = period ? period : "";
    t.year = year ? year : "";
    t.description = description ? description : "";
    // A search for the same document that was left unfinished would otherwise go on from its old
    // place and miss the items before it.
    position_of_find() = find_position{};
    vatreg_found_item found{};
    while (vatreg_find_item(ledger, account, document, document_amount, &found)) {
        char item_key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(item_key, sizeof item_key, "%-8.8s%-10.10s", account ? account : "", found.reference);
        slitem_row item{};
        if (!FileRead(kItems, 1, 'D', 1, item_key, 0, &item, 0)) continue;
        paid_item paid;
        paid.year = found.year;
        paid.period = found.period;
        paid.type = std::string(rtrim(field_text(item.item_type)));
        paid.amount = item.currency_amount;
        paid.outstanding = item.outstanding_currency;
        paid.register_code = found.register_code;
        paid.protocol = found.protocol;
        // Paying the whole amount makes the share 1, so the VAT moves in full. For an item of 0
        // the payment is 1, since mode ALL does nothing on a payment of zero.
        t.payment = item.currency_amount != 0 ? item.currency_amount : 1;
        // Points into found, which the next search overwrites, so it is set anew for each item.
        t.reference = found.reference;
        int outcome = VATREG_POST_OK;
        move_item_entries(paid, t, outcome);
        // Just a failed write ends the loop, and the position is dropped so that no later search
        // starts midway. Other outcomes, such as a bad VAT code, leave their entries in place and
        // the next item is tried.
        if (outcome == VATREG_POST_WRITE_FAILED) {
            position_of_find() = find_position{};
            return -1;
        }
    }
    return t.moved;
}
