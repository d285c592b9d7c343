/*
 * Turns filled VAT entries into stored register rows and hands out the six-digit protocol numbers
 * of the ledgers. A write works on a copy of the entry: the version digit is settled first,
 * because a reversal takes its amounts and register date from the row it finds; then the date is
 * chosen and the row goes into cevatrg.m or cevatreg.m, as using_da0370 decides. Both tables start
 * with the same 41-character key, so one set of key builders serves probing, writing and the
 * numbering list. Protocol numbers are stepped in sysdir.m under a row lock inside a transaction.
 */
#include "common/ledgers/vat_analysis/vat_register.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/ledgers/posting/sequence_blocks.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/lists/linked_list.h"
#include "records/services/record_services.h"
#include "records/services/using.h"
#include "tables/vat_register.h"

namespace {

constexpr int kPlainRegister = 10;
constexpr int kRegister = 224;
constexpr int kRegisterSlot = 2;
constexpr int kReferenceExt = 475;  // cevatrgi.m: purchase reference and extra text
constexpr int kRatesExt = 910;      // cevatrge.m: the conversion's rates
// Sum of the widths in head_key: 2+2+8+3+2+3+10+8+3. Both row types are filled by copying this
// many bytes over their start, so the widths and this length must change together.
constexpr int kHeadLength = 41;
constexpr int kExtensionSize = 42;
// Offset 19 plus 55 key bytes; the longest row key has 54 characters, so it fits with one blank
// left.
constexpr int kNumberingRecord = 74;   // the run's numbering list: list key, then the row key
constexpr int kNumberingKeyOffset = 19;

// The leading key of a register row: year, period, company, VAT code,
// ledger, type, reference, account and currency.
std::string head_key(const vat_register_entry& e) {
    // Every width both pads and cuts, so a short value cannot shift the fields after it: year "24"
    // and period "3" give "243 " before the company.
    char key[kHeadLength + 1];
    std::snprintf(key, sizeof key, "%-2.2s%-2.2s%-8.8s%-3.3s%-2.2s%-3.3s%-10.10s%-8.8s%-3.3s", e.year, e.period,
                  e.company, e.vat_code, e.ledger, e.type, e.reference, e.account, e.currency);
    return key;
}

// The protocol number of the entry within its register: the register's own
// number when the entry has one, else the ledger's protocol number.
const char* entry_register_protocol(const vat_register_entry& e) {
    return e.register_protocol[0] ? e.register_protocol : e.protocol;
}

// The entry's register and protocol number as the row keeps them.
std::string register_protocol(const vat_register_entry& e) {
    char text[14];
    // Three characters of register code and ten of number, 13 in all, which bring the 41-character
    // head to the 54 bytes copied in write_with_registers.
    std::snprintf(text, sizeof text, "%-3.3s%-10.10s", e.register_code, entry_register_protocol(e));
    return text;
}

// The whole key 1 of the entry's row in the table the site uses.
std::string row_key(const vat_register_entry& e) {
    std::string key = head_key(e);
    if (using_da0370()) key += register_protocol(e);
    return key;
}

int register_file() { return using_da0370() ? kRegister : kPlainRegister; }

// Where the type's version digit stands, and the type it is looked up as.
struct versioned_type {
    bool versioned = false;
    bool reversal = false;
    char lookup[4] = {};
};

// Only the four types ending in the digit 0 are versioned; "INV" or "CRN" comes back with
// versioned false and settle_version leaves it alone. A reversal is looked up under the type it
// reverses, so "RI0" searches the "IN" rows.
versioned_type version_of(const char* type) {
    versioned_type v;
    const std::string_view t = field_text(type, 3);
    v.versioned = t == "CR0" || t == "IN0" || t == "RC0" || t == "RI0";
    v.reversal = t == "RC0" || t == "RI0";
    std::snprintf(v.lookup, sizeof v.lookup, "%s", t == "RC0" ? "CR0" : t == "RI0" ? "IN0" : std::string(t).c_str());
    return v;
}

template <class Row>
void put_amounts(Row& row, const vat_register_entry& e) {
    row.rate = e.rate;
    row.base_net = e.base_net;
    row.base_vat = e.base_vat;
    row.net_amount = e.net;
    row.vat_amount = e.vat;
    row.row_kind = e.kind;
}

// The fields a reversal takes over from the row it reverses, amounts
// negated.
template <class Row>
void take_reversed(vat_register_entry& e, const Row& row, std::string& register_date) {
    e.number_indicator = row.number_indicator;
    field_set(e.date, field_text(row.tran_date));
    field_set(e.batch, field_text(row.batch));
    e.rate = row.rate;
    // The four amounts change sign while the rate stays as stored: a row with net 100, VAT 20 at
    // rate 20 is taken over as -100 and -20 at rate 20.
    e.base_net = -row.base_net;
    e.base_vat = -row.base_vat;
    e.net = -row.net_amount;
    e.vat = -row.vat_amount;
    e.kind = row.row_kind;
    register_date = std::string(rtrim(field_text(row.register_date)));
    // Only the row type with registers has nonrec_vat and the fields beside it; the test is made
    // at compile time, so one template serves both tables.
    if constexpr (requires { row.nonrec_vat; }) {
        e.nonrec = -row.nonrec_vat;
        e.waiting1 = -row.waiting1;
        e.waiting2 = -row.waiting2;
        field_set(e.register_code, field_text(row.protocol, 3));
        field_set(e.normal_register, field_text(row.normal_register));
    }
}

// Settles the version digit of a versioned entry, and for a reversal takes
// over the reversed row. The status of the last read (0 when none).
int settle_version(vat_register_entry& e, std::string& register_date) {
    const versioned_type v = version_of(e.type);
    if (!v.versioned) return 0;
    const int file = register_file();
    // The search runs on a copy, so the entry's own type stays untouched until the digit is known.
    vat_register_entry probe = e;
    std::memcpy(probe.type, v.lookup, 3);
    char digit = '0';
    // Counts up until a key is not found. With IN1 and IN2 stored, the probe misses at 3, so a new
    // "IN0" entry becomes IN3, and an "RI0" entry steps back to 2, reads IN2 and becomes RI2. The
    // search ends at 9 because the type has room for one digit.
    for (;;) {
        ++digit;
        probe.type[2] = digit;
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%s", row_key(probe).c_str());
        if (!FileFindKey(file, kRegisterSlot, 'D', 1, key) || digit == '9') break;
    }
    if (!v.reversal) {
        e.type[2] = digit;
        return 0;
    }
    --digit;
    // The very first probe missed, so there is no row to reverse and the entry keeps its amounts
    // and its type with the 0.
    if (digit < '1') return 0;
    probe.type[2] = digit;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", row_key(probe).c_str());
    if (file == kRegister) {
        cevatrg_row row{};
        // A failed read hands its status up before the type is changed; when negative,
        // vat_register_write skips the write and reports it.
        if (!FileRead(file, kRegisterSlot, 'D', 1, key, 0, &row, 0)) return errcode;
        take_reversed(e, row, register_date);
    } else {
        cevatreg_row row{};
        if (!FileRead(file, kRegisterSlot, 'D', 1, key, 0, &row, 0)) return errcode;
        take_reversed(e, row, register_date);
    }
    e.type[2] = digit;
    return 0;
}

bool is_cash_entry(const vat_register_entry& e) { return std::strncmp(e.type, "VC", 2) == 0; }

// The register date of the entry: kept from a reversed row, else today,
// or in phase mode the posting date when the entry has one.
std::string register_date_of(const vat_register_entry& e, const std::string& reversed) {
    // The reversed date arrives with its trailing blanks cut, so a row whose date was blank counts
    // as having none and the rules below apply.
    if (!reversed.empty()) return reversed;
    if (intphase_check() && e.posting_date[0] && e.posting_date[0] != ' ')
        return std::string(field_text(e.posting_date));
    return datconv(today());
}

template <class Row>
void put_common(Row& row, const vat_register_entry& e, const std::string& register_date) {
    row.number_indicator = e.number_indicator ? e.number_indicator : ' ';
    // The entry's date field is 22 bytes long; only its first 8 characters go into the row.
    field_pad(row.tran_date, sizeof row.tran_date, field_text(e.date, 8));
    field_pad(row.register_date, sizeof row.register_date, register_date);
    field_pad(row.batch, sizeof row.batch, field_text(e.batch));
    field_pad(row.posting_date, sizeof row.posting_date, field_text(e.posting_date));
}

// The register keeps the written row's key in the run's numbering list
// while deferred numbering is on, so that the run numbers it at its end.
void remember_for_numbering(const std::string& key) {
    if (!using_da0651()) return;
    ll_list* list = list_slot_store(nullptr, 4);
    // The slot is used only when it holds a created list with this record size; otherwise the key
    // is silently left out and the row write still counts as done.
    if (!list || list->state != LL_CREATED || list->data_size != kNumberingRecord) return;
    std::array<char, kNumberingRecord> record{};
    // Blanks rather than zeros fill the gaps, among them byte 18 between the two copies of the key
    // and the tail after a key shorter than 55 characters.
    std::memset(record.data(), ' ', record.size());
    std::memcpy(record.data() + kNumberingKeyOffset, key.data(),
                std::min<size_t>(key.size(), kNumberingRecord - kNumberingKeyOffset));
    std::memcpy(record.data(), key.data(), std::min<size_t>(key.size(), kNumberingKeyOffset - 1));
    ll_write_quiet(list, record.data());
}

// The register's key holds no part that tells two cash entries of one
// invoice, code and period apart: a later one is summed into the row
// already written, so that no paid VAT is lost.
template <class Row>
int sum_into_row(int handle, const Row& row, int key_length) {
    char key[RECORD_KEY_MAX + 1] = {};
    // The row begins with its key fields, so its first key_length bytes are the key of the row
    // already stored: 54 with registers, 41 without.
    std::memcpy(key, &row, key_length);
    Row stored{};
    // The stored row is read under a lock held until after the rewrite, so another program cannot
    // change the amounts between reading and adding. Stored VAT 20 and a new 5 give 25.
    int status = read_locked_waiting(handle, key, &stored, sizeof stored, "cevatreg", false);
    if (status < 0) return status;
    stored.base_net += row.base_net;
    stored.base_vat += row.base_vat;
    stored.net_amount += row.net_amount;
    stored.vat_amount += row.vat_amount;
    if constexpr (requires { stored.nonrec_vat; }) stored.nonrec_vat += row.nonrec_vat;
    // The rewrite's status is kept before the unlock and is what the caller gets.
    status = ARewrite(handle, &stored, sizeof stored, 1);
    dbi_unlock(handle, 0);
    return status;
}

int write_with_registers(const vat_register_entry& e, const std::string& register_date) {
    cevatrg_row row{};
    const std::string key = row_key(e);
    // Copies the head and the 13 characters of register and protocol number in one go over the
    // adjoining key fields at the start of the row.
    std::memcpy(&row, key.data(), kHeadLength + 13);
    std::memset(row.register_prefix, ' ', sizeof row.register_prefix);
    std::memset(row.register_number, ' ', sizeof row.register_number);
    if (using_da0651()) std::memcpy(row.register_number, e.protocol, 6);
    std::memset(row.filter, ' ', sizeof row.filter);
    char document[sizeof row.document + 1];
    std::snprintf(document, sizeof document, "%-6.6s", e.document);
    std::memcpy(row.document, document, sizeof row.document);
    put_amounts(row, e);
    put_common(row, e, register_date);
    row.nonrec_vat = e.nonrec;
    // A VAT amount against the net's sign turns the net with it.
    if (!is_cash_entry(e) && e.vat < 0 && e.net > 0) {
        // Net 100 with VAT -20 is stored as net -100, in both currencies. Only the row is changed,
        // and cash entries keep the signs they came with.
        row.net_amount = -row.net_amount;
        row.base_net = -row.base_net;
    }
    row.waiting1 = e.waiting1;
    row.waiting2 = e.waiting2;
    // The initial amounts start equal to the waiting ones.
    row.initial1 = e.waiting1;
    row.initial2 = e.waiting2;
    field_pad(row.normal_register, sizeof row.normal_register, field_text(e.normal_register));
    field_pad(row.other_register, sizeof row.other_register, field_text(e.other_register));
    field_pad(row.other_protocol, sizeof row.other_protocol, field_text(e.other_protocol));
    row.normal_flag = e.normal_flag ? e.normal_flag : ' ';
    row.credit_indicator = e.credit_indicator ? e.credit_indicator : ' ';
    field_pad(row.description, sizeof row.description, field_text(e.text));
    const int handle = FileOpen(kRegister, kRegisterSlot);
    if (handle < 0) return handle;
    FXMarkColumns(kRegister, kReferenceExt);
    FXMarkColumns(kRegister, kRatesExt);
    // The write below takes the tail of the entry, from pl_reference to its end, as the raw
    // extension buffer: 11+11+8+8+2+2 bytes. A field added or moved there changes that layout.
    static_assert(sizeof(vat_register_entry) - offsetof(vat_register_entry, pl_reference) == kExtensionSize);
    // The extended write answers true or false; its status is in errcode.
    FileWritex(kRegister, kRegisterSlot, handle, &row, &e.pl_reference, 0, sizeof row, kExtensionSize);
    const int status = errcode;
    // Leaves before remember_for_numbering, so a key enters the numbering list only when a new row
    // was written.
    if (status == DUPLICATE && is_cash_entry(e)) return sum_into_row(handle, row, kHeadLength + 13);
    if (status >= 0) remember_for_numbering(key);
    return status;
}

int write_plain(const vat_register_entry& e, const std::string& register_date) {
    cevatreg_row row{};
    const std::string head = head_key(e);
    std::memcpy(&row, head.data(), kHeadLength);
    char prefix[sizeof row.register_prefix + 1];
    // Cuts the code to 3 characters and pads it with blanks to 18.
    std::snprintf(prefix, sizeof prefix, "%-18.3s", e.register_code);
    std::memcpy(row.register_prefix, prefix, sizeof row.register_prefix);
    char number[sizeof row.register_number + 1];
    std::snprintf(number, sizeof number, "%-6.6s", e.protocol);
    std::memcpy(row.register_number, number, sizeof row.register_number);
    put_amounts(row, e);
    put_common(row, e, register_date);
    const int handle = FileOpen(kPlainRegister, kRegisterSlot);
    if (handle < 0) return handle;
    const int status = AWrite(handle, &row, sizeof row, 0);
    // Here the register code and protocol number stand outside the 41-byte key, so cash entries
    // that differ only in those also meet in one row.
    if (status == DUPLICATE && is_cash_entry(e)) return sum_into_row(handle, row, kHeadLength);
    if (status >= 0) remember_for_numbering(head);
    return status;
}

constexpr int kSampleWidth = 6;
// The largest number that fits kSampleWidth digits; the step after it starts again at 1.
constexpr int kSampleLast = 999999;

// The letters of a ledger's sample keys, in the order they are handled.
std::string protocol_letters(const char* ledger, const char* letter) {
    const bool item_ledger = ledger && (std::strncmp(ledger, "SL", 2) == 0 || std::strncmp(ledger, "PL", 2) == 0);
    if (syskey_yes("VATPROTSAM", "00")) return item_ledger ? "I" : "R";
    if (letter && letter[0] && letter[0] != ' ') return std::string(1, letter[0]);
    return item_ledger ? "IC" : "PR";
}

}  // namespace

int vatreg_numbering_list_create(ll_list* list) {
    *list = ll_list{};
    list->data_size = kNumberingRecord;
    list->dup_mode = 'U';
    list->key_count = 1;
    list->key_offset[0] = kNumberingKeyOffset;
    list->key_length[0] = kNumberingRecord - kNumberingKeyOffset;
    return ll_create(list);
}

int vat_register_write(const vat_register_entry& entry) {
    vat_register_entry e = entry;
    std::string reversed_date;
    // Must come before the register date is chosen, since only this step can supply the date of a
    // reversed row.
    int status = settle_version(e, reversed_date);
    if (status >= 0) {
        const std::string register_date = register_date_of(e, reversed_date);
        status = using_da0370() ? write_with_registers(e, register_date) : write_plain(e, register_date);
    }
    errcode = status;
    if (status >= 0) return -1;
    fpopmsg("vat_reg_not_updated", rtrim(field_text(entry.reference, sizeof entry.reference)));
    // Set again because showing the message may have changed errcode.
    errcode = status;
    return 0;
}

int vatprot_key_step(char* out, int mode, const char* key, int on_missing) {
    out[0] = '\0';
    // The stored key carries no trailing blank.
    const std::string name(rtrim(field_text(key, 10)));
    dbi_handle sysdir;
    AOpen("sysdir.m", nullptr, 1, sysdir.out(), 1, 0);
    const int handle = sysdir.get();
    if (handle < 0) return 0;
    const bool update = mode != VATPROT_READ;
    // ABegin is paired with an ACommit on both ways out, the early return for a missing key and
    // the common end; a new return in between must commit too.
    if (update) ABegin();
    sysdir_rec row{};
    char read_key[sizeof row.key + 1] = {};
    std::snprintf(read_key, sizeof read_key, "%s", name.c_str());
    // Read and rewrite share one row lock, so two programs cannot be given the same number. Plain
    // reading takes neither lock nor transaction.
    int status = update ? read_locked_waiting(handle, read_key, &row, sizeof row, name.c_str(), false)
                        : ARead(handle, 1, read_key, 1, 0, &row, sizeof row);
    bool done = false;
    // Only the stepping mode creates a key. With VATPROT_MISSING_START in the other modes, the
    // branch below fails the key without a message.
    if (status == MISSING && on_missing == VATPROT_MISSING_START && mode == VATPROT_NEXT) {
        row = sysdir_rec{};
        field_set(row.key, name.c_str());
        std::snprintf(out, kSampleWidth + 1, "%0*d", kSampleWidth, 1);
        field_set(row.value, out);
        status = AWrite(handle, &row, sizeof row, 0);
        done = status >= 0;
    } else if (status == MISSING) {
        if (update) ACommit();
        // The table is closed and the transaction ended before the message, so nothing is held
        // while a pop-up waits for the user.
        sysdir.reset();
        if (on_missing == VATPROT_MISSING_FATAL) aborterr(fmsg("system_key_missing", name));
        if (on_missing == VATPROT_MISSING_POPUP) fpopmsg("system_key_missing", name);
        errcode = MISSING;
        return 0;
    } else if (status >= 0) {
        char stored[sizeof row.value + 1] = {};
        std::memcpy(stored, row.value, sizeof row.value);
        const long number = mode == VATPROT_RESET ? 0 : std::atol(stored);
        // Stepping turns "000041" into 42 and 999999 or a negative value into 1; reset passes its
        // 0 through, and reading passes the stored number through.
        const long next = mode != VATPROT_NEXT ? number : number >= kSampleLast || number < 0 ? 1 : number + 1;
        std::snprintf(out, kSampleWidth + 1, "%0*ld", kSampleWidth, next);
        if (update) {
            field_set(row.value, out);
            status = ARewrite(handle, &row, sizeof row, 1);
        }
        done = status >= 0;
    }
    if (update) {
        dbi_unlock(handle, 0);
        ACommit();
    }
    sysdir.reset();
    // A number whose write failed is not handed out; the caller sees an empty string.
    if (!done) out[0] = '\0';
    errcode = status;
    return done ? -1 : 0;
}

int vatprot_next(char* out, int mode, const char* ledger, const char* letter, int on_missing) {
    out[0] = '\0';
    bool all = true;
    // A failed series does not stop the next one. With two series, out belongs to the second, so
    // it can be empty although the first was stepped.
    for (const char series : protocol_letters(ledger, letter)) {
        char key[11];
        // Builds exactly ten characters, such as "SLLASTVPI " for ledger SL and series I.
        std::snprintf(key, sizeof key, "%-2.2sLASTVP%c ", ledger ? ledger : "", series);
        if (!vatprot_key_step(out, mode, key, on_missing)) all = false;
    }
    return all ? -1 : 0;
}

int vatprot_increment(char* number_out, const char* ledger, const char* letter, int on_missing) {
    return vatprot_next(number_out, VATPROT_NEXT, ledger, letter, on_missing);
}

int vatprot_current(const char* ledger) {
    char number[kSampleWidth + 1];
    return vatprot_next(number, VATPROT_READ, ledger, "", VATPROT_MISSING_FATAL);
}

int vatprot_reset(const char* ledger, int on_missing) {
    char number[kSampleWidth + 1];
    return vatprot_next(number, VATPROT_RESET, ledger, "", on_missing);
}
