/*
 * Gathers the VAT lines of a document in memory, sums those that belong to one register row, and
 * writes each sum through vat_register_write. The order is fixed: vatreg_list_start sets the base
 * entry and an empty list, vatreg_list_add sums into it, and vatreg_write_all writes and destroys
 * it. One static state holds the list, so a program gathers one document at a time. Sales invoices
 * go through all three steps here, while a payment's VAT can first be shared out over its
 * allocations into cecpvat.m. The rest unpacks stored rows into entries and binds an entry to
 * screen fields.
 */
#include "common/ledgers/vat_analysis/vat_register_list.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/posting/sequence_blocks.h"
#include "common/ledgers/rounding_rules/rounding_rules.h"
#include "common/ledgers/vat/vat.h"
#include "common/ledgers/vat_register/vat_registers.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/forms.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/lists/linked_list.h"
#include "records/services/record_services.h"
#include "records/services/using.h"
#include "tables/vat_register.h"
#include "tables/vat_registers.h"

namespace {

constexpr int kInvoices = 156;     // slinv.m
constexpr int kCompensation = 474; // cecpvat.m
constexpr int kDocumentKey = 24;   // batch 6, account 8, number 10
// The sum of the parts, 18, is also where list_entry's terminator stands. The offsets 8, 9, 12 and
// 15 used in vatreg_write_all follow from the same widths.
constexpr int kListKey = 18;       // company 8, indicator 1, VAT code 3, type 3, currency 3
constexpr int kMaxAllocations = 200;
constexpr int kPurchaseCash = 409;  // plcash.m
constexpr int kCashScratch = 1816;

// The distribution slots of a sales-ledger invoice row.
constexpr int kSlotNominal = 142;  // 10 x 18
constexpr int kSlotAmount = 902;   // 10 x 8, document currency
constexpr int kSlotBase = 982;     // 10 x 8, base currency
constexpr int kSlotType = 1145;    // 10 x 2
constexpr int kSlotVat = 1165;     // 10 x 4
constexpr int kInvoiceDate = 42;
constexpr int kCurrency = 106;
constexpr int kGross = 118;
constexpr int kVatDate = 1244;
constexpr int kInvoiceKey = 28;
constexpr int kInvoiceExtension = 362;
constexpr int kInvoiceRegisterExt = 219;  // slinvg.m: the document's registers and flag
constexpr int kExtRegister = 0;
constexpr int kExtRegisterFlag = 8;

// One entry of the register list.
struct list_entry {
    // Lines with an equal key are summed into one entry. The protocol, rate, registers, account
    // and reference come from the first such line, the kind from the last.
    char key[kListKey + 1];
    char protocol[7];
    double base_net;
    double base_vat;
    double net;
    double vat;
    double rate;
    char kind;
    char posting_date[9];
    char register_code[5];
    char normal_register[4];
    char register_protocol[11];
    char account[9];
    char reference[11];
    double waiting1;
    double waiting2;
};

struct list_state {
    ll_list list{};
    vat_register_entry base{};
    int multi_company = 0;
    bool started = false;
};

list_state& state() {
    // Kept for the life of the program, so the list survives between the separate start, add and
    // write calls.
    static list_state s;
    return s;
}

vatreg_allocations_fn allocations_source = nullptr;

// The company of an entry's key: the run's directory unless the posting is
// multi-company, where the source decides.
bool company_of(const vat_register_entry& base, const char* account, int multi_company, char* out) {
    const char source = base.ledger[0];
    // With a single company, or ledger 'C', the account and batch are not looked at.
    if (!multi_company || source == 'C') {
        std::snprintf(out, 9, "%s", base.directory);
        return true;
    }
    if (source == 'N') {
        const std::string a = account ? account : "";
        // Takes the account up to its first '-' and at most 8 characters, so "100-4000" gives
        // "100"; an account without '-' is used from its start.
        std::snprintf(out, 9, "%.8s", a.substr(0, a.find('-')).c_str());
        return true;
    }
    if (source == 'P' || source == 'S') {
        // The third character of the batch is the company here, with a blank for a batch that ends
        // before it.
        std::snprintf(out, 9, "%c", base.batch[2] ? base.batch[2] : ' ');
        return true;
    }
    // An unknown ledger still gets a text in out, but the false result makes vatreg_list_add
    // refuse the line.
    std::snprintf(out, 9, "badmodul");
    return false;
}

std::string list_key(const char* company, char indicator, const vat_register_entry& base) {
    char key[kListKey + 1];
    // Fixed widths keep each part at its offset, so a two-character VAT code cannot run into the
    // type behind it.
    std::snprintf(key, sizeof key, "%-8.8s%c%-*.*s%-3.3s%-*.*s", company, indicator ? indicator : ' ', 3, 3,
                  base.vat_code, base.type, 3, 3, base.currency);
    return key;
}

// The protocol number of a new entry of the list.
bool take_protocol(const vat_register_entry& base, char* out) {
    list_state& s = state();
    // With this system key set, all rows of one list share the number of the first entry instead
    // of taking one each.
    if (syskey_yes("VATPROTSAM", "00") && s.list.count > 0) {
        list_entry first{};
        ll_read0(&s.list, 'F', &first);
        std::memcpy(out, first.protocol, 7);
        return true;
    }
    // While the run numbers its rows at the end, the number comes from counter_slot and the
    // ledger's series is not stepped here.
    if (using_da0651() && list_slot_store(nullptr, 4)) {
        std::snprintf(out, 7, "%06d", counter_slot(1));
        return true;
    }
    // The type picks the series by its first letter. A missing key is passed as fatal, so the
    // program ends rather than writing a row without a number.
    return vatprot_increment(out, base.ledger, base.type, VATPROT_MISSING_FATAL) != 0;
}

double slot_double(const char* row, int offset, int slot) {
    double v;
    // Copied bytewise because the amounts are not aligned in the row: offset 902 is not a multiple
    // of 8.
    std::memcpy(&v, row + offset + slot * 8, sizeof v);
    return v;
}

std::string slot_text(const char* row, int offset, int width, int slot) {
    return std::string(rtrim(field_text(row + offset + slot * width, width)));
}

// The line with its two registers and protocol numbers changed over.
vat_register_entry swapped(const vat_register_entry& line) {
    // The values are read from line and written to the copy, so the second half of each exchange
    // does not pick up what the first half has just overwritten.
    vat_register_entry s = line;
    std::snprintf(s.register_code, sizeof s.register_code, "%s", line.normal_register);
    std::snprintf(s.normal_register, sizeof s.normal_register, "%.3s", line.register_code);  // codes are 3 long
    std::snprintf(s.register_protocol, sizeof s.register_protocol, "%s", line.other_protocol);
    std::snprintf(s.other_protocol, sizeof s.other_protocol, "%s", line.register_protocol);
    return s;
}

// Adds one line of a document. Under a credit register a goods line goes
// in once as it is ('C') and once under the normal register ('N'); a VAT
// line goes in as it is when it is a credit (an invoice type with negative
// VAT, a credit type with positive VAT; "COP" counts as an invoice), else
// under the normal register.
bool add_line(const vat_register_entry& line, const std::string& nominal, bool goods, bool credit_register) {
    if (!credit_register) return vatreg_list_add(line, nominal.c_str(), ' ') != 0;
    // Both adds must succeed, and the second is not tried once the first has failed. A goods line
    // thus counts in two rows, told apart by the indicator in the list key.
    if (goods)
        return vatreg_list_add(line, nominal.c_str(), 'C') != 0 &&
               vatreg_list_add(swapped(line), nominal.c_str(), 'N') != 0;
    const bool invoice_type = std::strncmp(line.type, "IN", 2) == 0 || std::strncmp(line.type, "COP", 3) == 0;
    const bool credit_type = std::strncmp(line.type, "CR", 2) == 0;
    // An "INV" line with VAT -20 goes in under 'C'; with VAT 20, or with VAT 0, it goes in
    // exchanged under 'N'. Types outside both groups also take the second way.
    const bool credit = (invoice_type && line.vat < 0) || (credit_type && line.vat > 0);
    return credit ? vatreg_list_add(line, nominal.c_str(), 'C') != 0
                  : vatreg_list_add(swapped(line), nominal.c_str(), 'N') != 0;
}

}  // namespace

int vatreg_list_start(const vat_register_entry& base, int multi_company) {
    list_state& s = state();
    // A document whose add failed returns without writing and leaves its list behind; it is
    // dropped here so that its sums do not get into the next document.
    if (s.started && s.list.state == LL_CREATED) ll_destroy(&s.list);
    s.base = base;
    // Replaces whatever directory the caller put into the entry; vatreg_list_add then copies it
    // into every line.
    std::snprintf(s.base.directory, sizeof s.base.directory, "%.8s", _wdname);  // the row keeps 8 characters
    s.multi_company = multi_company;
    s.list = ll_list{};
    s.list.data_size = sizeof(list_entry);
    s.list.dup_mode = 'U';
    s.list.key_count = 2;
    s.list.key_offset[0] = 0;
    s.list.key_length[0] = kListKey;
    // The second key is the transaction type, which stands at offset 12 of the first key.
    s.list.key_offset[1] = 12;
    s.list.key_length[1] = 3;
    s.started = ll_create(&s.list) != 0;
    return s.started ? -1 : 0;
}

int vatreg_list_count() {
    const list_state& s = state();
    return s.started ? s.list.count : 0;
}

// Adds one line to the entry of its key, or opens that entry. Fails when no list is started, the
// company cannot be told, no protocol number is to be had or the list refuses the entry. The
// caller's line is not changed.
int vatreg_list_add(const vat_register_entry& entry, const char* account, char indicator) {
    list_state& s = state();
    if (!s.started) return 0;
    vat_register_entry base = entry;
    std::snprintf(base.directory, sizeof base.directory, "%.8s", s.base.directory);
    char company[9] = {};
    if (!company_of(base, account, s.multi_company, company)) return 0;
    // Without registers the indicator is blanked, so it cannot split into two rows what belongs in
    // one.
    const char mark = using_da0370() ? indicator : ' ';
    const std::string key = list_key(company, mark, base);
    list_entry e{};
    char find[kListKey + 1];
    std::memcpy(find, key.c_str(), sizeof find);
    const bool known = ll_read(&s.list, 'D', 0, find, &e) != 0;
    if (!known) {
        e = list_entry{};
        std::memcpy(e.key, key.c_str(), sizeof e.key);
        // A number is taken per row and not per line: a goods line and a VAT line with the same
        // company, VAT code, type and currency use only one.
        if (!take_protocol(base, e.protocol)) return 0;
        double rate = 0;
        vat_rate(base.vat_code, &rate, VAT_CHECK_SILENT);
        e.rate = rate;
        std::snprintf(e.register_code, sizeof e.register_code, "%s", base.register_code);
        std::snprintf(e.normal_register, sizeof e.normal_register, "%s", base.normal_register);
        std::snprintf(e.register_protocol, sizeof e.register_protocol, "%s", base.register_protocol);
        std::snprintf(e.account, sizeof e.account, "%s", base.account);
        std::snprintf(e.reference, sizeof e.reference, "%s", base.reference);
    }
    e.base_net += base.base_net;
    e.base_vat += base.base_vat;
    e.net += base.net;
    e.vat += base.vat;
    e.kind = base.kind;
    // Outside phase mode the date stays empty and the row is written without one; in phase mode
    // the last line's date stands.
    if (intphase_check()) std::snprintf(e.posting_date, sizeof e.posting_date, "%s", base.posting_date);
    // What waits for the item's payment: the VAT of a deferred entry.
    if (using_da0370() && base.flag == 'Y') {
        e.waiting1 += base.base_vat;
        e.waiting2 += base.vat;
    }
    // A known entry is changed in place. Its key was not touched, so the list's unique keys still
    // hold.
    return (known ? ll_rewrite(&s.list, &e) : ll_write(&s.list, &e)) ? -1 : 0;
}

// Writes one row for each list entry and then ends the list. A failed row turns the result to 0
// but the remaining rows are still written, so 0 does not mean that nothing was stored. Without a
// started list there is nothing to do and the result is -1.
int vatreg_write_all() {
    list_state& s = state();
    if (!s.started) return -1;
    int all = -1;
    list_entry e{};
    for (int more = ll_read0(&s.list, 'F', &e); more; more = ll_read0(&s.list, 'N', &e)) {
        // Starts from the document's base, so the year, period, ledger, reference, account and
        // batch are the same in every row; only what the list keeps is replaced below.
        vat_register_entry out = s.base;
        std::snprintf(out.company, sizeof out.company, "%s", std::string(rtrim(field_text(e.key, 8))).c_str());
        if (using_da0370()) out.credit_indicator = e.key[8];
        std::snprintf(out.vat_code, sizeof out.vat_code, "%.3s", e.key + 9);
        std::snprintf(out.type, sizeof out.type, "%.3s", e.key + 12);
        std::snprintf(out.currency, sizeof out.currency, "%.3s", e.key + 15);
        std::memcpy(out.protocol, e.protocol, sizeof out.protocol);
        out.rate = e.rate;
        // Many additions of doubles leave tiny remainders, as 0.1 + 0.2 does; rounding once here,
        // after the last addition, keeps them out of the rows.
        out.base_net = pellround(e.base_net, 6, 0);
        out.base_vat = pellround(e.base_vat, 6, 0);
        out.net = pellround(e.net, 6, 0);
        out.vat = pellround(e.vat, 6, 0);
        out.kind = e.kind;
        std::snprintf(out.posting_date, sizeof out.posting_date, "%s", e.posting_date);
        std::snprintf(out.register_code, sizeof out.register_code, "%s", e.register_code);
        std::snprintf(out.normal_register, sizeof out.normal_register, "%s", e.normal_register);
        std::snprintf(out.register_protocol, sizeof out.register_protocol, "%s", e.register_protocol);
        out.waiting1 = pellround(e.waiting1, 6, 0);
        out.waiting2 = pellround(e.waiting2, 6, 0);
        if (!vat_register_write(out)) all = 0;
    }
    ll_destroy(&s.list);
    s.started = false;
    return all;
}

int vatreg_invoice_entries(const char* invoice_key, const char* year, const char* period, int multi_company,
                           int slinv_handle, char letter, const char* protocol, const char* protocol2, int,
                           int) {
    const int handle = slinv_handle >= 0 ? slinv_handle : FileOpen(kInvoices, 1);
    if (handle < 0) return 0;
    char prefix[kDocumentKey + 1];
    std::snprintf(prefix, sizeof prefix, "%-24.24s", invoice_key ? invoice_key : "");
    char key[RECORD_KEY_MAX + 1] = {};
    std::memcpy(key, prefix, kDocumentKey);
    // Places the read just before the document, using a key with only its 24 characters filled;
    // the following DBI_NEXT then fetches its first row.
    dbi_read(handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
    std::array<char, SLINV_ROW> row{};
    // DBI_NEXT knows nothing of the document's end, so the row's first 24 bytes are compared to
    // tell a document without rows from the next document.
    if (dbi_read(handle, DBI_NEXT, key, 1, 0, row.data(), SLINV_ROW) < 0 ||
        std::memcmp(row.data(), prefix, kDocumentKey) != 0)
        return 0;

    // The document's register and its flag ('P' waiting for payment, 'C'
    // credit, 'N' none) with VAT registers.
    std::array<char, kInvoiceExtension> ext{};
    if (using_da0370()) {
        char row_key[RECORD_KEY_MAX + 1] = {};
        std::memcpy(row_key, row.data(), kInvoiceKey);
        // The extension read needs a row buffer of its own, so that the row already fetched stays
        // as it is for the loop below.
        std::array<char, SLINV_ROW> copy{};
        FXMarkColumns(kInvoices, kInvoiceRegisterExt);
        FileReadx(kInvoices, 1, handle, 'D', 1, row_key, 0, copy.data(), ext.data(), 0, 0, kInvoiceExtension);
    }
    // Without registers the extension was never read and this is a zero byte, which matches none
    // of the flags tested below.
    const char register_flag = ext[kExtRegisterFlag];

    vat_register_entry base{};
    std::snprintf(base.year, sizeof base.year, "%s", year ? year : "");
    std::snprintf(base.period, sizeof base.period, "%s", period ? period : "");
    std::snprintf(base.ledger, sizeof base.ledger, "SL");
    const bool letter_flag = using_da0370() && letter == 'Y';
    // A negative gross in the first row makes the whole document a credit note, unless letter 'Y'
    // is given with registers: then it stays "INV" and keeps its negative amounts.
    const bool credit = !letter_flag && slot_double(row.data(), kGross, 0) < 0;
    std::snprintf(base.type, sizeof base.type, "%s", credit ? "CRN" : "INV");
    const std::string number(trim(field_text(row.data() + 14, 10)));
    std::snprintf(base.reference, sizeof base.reference, "%s", number.c_str());
    std::snprintf(base.account, sizeof base.account, "%s", std::string(rtrim(field_text(row.data() + 6, 8))).c_str());
    base.flag = 'N';
    base.number_indicator = ' ';
    std::snprintf(base.date, sizeof base.date, "%s", std::string(rtrim(field_text(row.data() + kInvoiceDate, 9))).c_str());
    std::snprintf(base.batch, sizeof base.batch, "%.6s", row.data());
    std::snprintf(base.currency, sizeof base.currency, "%s",
                  std::string(rtrim(field_text(row.data() + kCurrency, 3))).c_str());
    std::snprintf(base.posting_date, sizeof base.posting_date, "%s",
                  std::string(rtrim(field_text(row.data() + kVatDate, 8))).c_str());
    if (using_da0370()) {
        // The flag 'Y' makes vatreg_list_add count the VAT of the lines as waiting for payment
        // too.
        if (register_flag == 'P') base.flag = 'Y';
        std::snprintf(base.register_code, sizeof base.register_code, "%.3s", ext.data() + kExtRegister);
        if (register_flag != 'N') vatreg_normal_reg(base.register_code, base.normal_register);
        std::snprintf(base.register_protocol, sizeof base.register_protocol, "%s", protocol ? protocol : "");
        std::snprintf(base.other_protocol, sizeof base.other_protocol, "%s", protocol2 ? protocol2 : "");
    }
    if (!vatreg_list_start(base, multi_company)) return 0;
    // Asked once, so every row of the document is treated alike.
    const bool skip_tax_lines = using_da0460() != 0;
    for (;;) {
        for (int slot = 0; slot < SLINV_SLOTS; ++slot) {
            const std::string nominal = slot_text(row.data(), kSlotNominal, 18, slot);
            // A slot without a nominal account is unused; the loop goes on because later slots may
            // still be filled.
            if (nominal.empty()) continue;
            const std::string type = slot_text(row.data(), kSlotType, 2, slot);
            if (skip_tax_lines && type == "T") continue;
            vat_register_entry line = base;
            const std::string code = slot_text(row.data(), kSlotVat, 4, slot);
            std::snprintf(line.vat_code, sizeof line.vat_code, "%s", code.c_str());
            const bool paired = !code.empty() && vat_code_has_pair(code.c_str());
            line.kind = paired ? (using_da0483() ? 'C' : 'S') : 'N';
            double amount = slot_double(row.data(), kSlotAmount, slot);
            double base_amount = slot_double(row.data(), kSlotBase, slot);
            // Credit notes go in with positive amounts under "CRN": goods -100 and VAT -20 become
            // net 100 and VAT 20.
            if (credit) {
                amount = -amount;
                base_amount = -base_amount;
            }
            const bool goods = type == "G";
            // A slot carries either net or VAT: "G" is net, any other type is VAT. Goods of 100
            // and VAT of 20 under one code meet in the list and give one row with net 100 and VAT
            // 20.
            line.net = goods ? amount : 0;
            line.base_net = goods ? base_amount : 0;
            line.vat = goods ? 0 : amount;
            line.base_vat = goods ? 0 : base_amount;
            if (!add_line(line, nominal, goods, using_da0370() && register_flag == 'C')) return 0;
            // The net of a paired code is entered a second time under its partner, so both rows
            // show the amount the VAT was worked out on. VAT lines are not doubled, since they
            // carry a code of their own.
            if (goods && paired) {
                char partner[4];
                char entered[4];
                std::snprintf(partner, sizeof partner, "%s", code.c_str());
                // partner goes in holding the line's code and is read afterwards as the other code
                // of the pair.
                vat_code_pair(partner, entered, using_da0370() ? "R " : "");
                std::snprintf(line.vat_code, sizeof line.vat_code, "%s", partner);
                if (!add_line(line, nominal, goods, using_da0370() && register_flag == 'C')) return 0;
            }
        }
        // The same test as for the first row ends the loop at the document's last row; a failed
        // read ends it too, and what was gathered is still written.
        if (dbi_read(handle, DBI_NEXT, key, 1, 0, row.data(), SLINV_ROW) < 0 ||
            std::memcmp(row.data(), prefix, kDocumentKey) != 0)
            break;
    }
    return vatreg_write_all();
}

// Fills an entry from a stored register row, the reverse of write_with_registers. The register
// date and the initial amounts are left behind, as the entry has no fields for them.
void vatreg_key_unpack(vat_register_entry* entry, const cevatrg_row& row, const void* extension) {
    *entry = vat_register_entry{};
    const char* r = reinterpret_cast<const char*>(&row);
    // The row's fields are blank padded without a terminator, so each is cut to its width and its
    // trailing blanks are dropped.
    auto text = [](char* out, size_t size, const char* from, int width) {
        std::snprintf(out, size, "%s", std::string(rtrim(field_text(from, width))).c_str());
    };
    // The offsets 0, 2, 4, 12, 15 and 17 follow from the widths in head_key and must change with
    // them.
    text(entry->year, sizeof entry->year, r, 2);
    text(entry->period, sizeof entry->period, r + 2, 2);
    text(entry->company, sizeof entry->company, r + 4, 8);
    std::snprintf(entry->directory, sizeof entry->directory, "%.8s", _wdname);  // the row keeps 8 characters
    text(entry->vat_code, sizeof entry->vat_code, r + 12, 3);
    text(entry->ledger, sizeof entry->ledger, r + 15, 2);
    text(entry->type, sizeof entry->type, r + 17, 3);
    text(entry->reference, sizeof entry->reference, row.reference, sizeof row.reference);
    text(entry->account, sizeof entry->account, row.account, sizeof row.account);
    text(entry->currency, sizeof entry->currency, row.currency, sizeof row.currency);
    // The row keeps one 13-character field: the first 3 characters are the register code and the
    // other 10 the number within it.
    text(entry->register_code, sizeof entry->register_code, row.protocol, 3);
    text(entry->register_protocol, sizeof entry->register_protocol, row.protocol + 3, 10);
    text(entry->protocol, sizeof entry->protocol, row.register_number, sizeof row.register_number);
    entry->flag = 'N';
    entry->number_indicator = row.number_indicator;
    text(entry->date, sizeof entry->date, row.tran_date, sizeof row.tran_date);
    text(entry->batch, sizeof entry->batch, row.batch, sizeof row.batch);
    text(entry->posting_date, sizeof entry->posting_date, row.posting_date, sizeof row.posting_date);
    text(entry->document, sizeof entry->document, row.document, sizeof row.document);
    entry->rate = row.rate;
    entry->base_net = row.base_net;
    entry->base_vat = row.base_vat;
    entry->net = row.net_amount;
    entry->vat = row.vat_amount;
    entry->kind = row.row_kind;
    entry->nonrec = row.nonrec_vat;
    text(entry->normal_register, sizeof entry->normal_register, row.normal_register, sizeof row.normal_register);
    entry->credit_indicator = row.credit_indicator;
    entry->waiting1 = row.waiting1;
    entry->waiting2 = row.waiting2;
    text(entry->other_register, sizeof entry->other_register, row.other_register, sizeof row.other_register);
    text(entry->other_protocol, sizeof entry->other_protocol, row.other_protocol, sizeof row.other_protocol);
    entry->normal_flag = row.normal_flag;
    text(entry->text, sizeof entry->text, row.description, sizeof row.description);
    // The extension must hold the 42 bytes from pl_reference to the entry's end, as they are
    // passed to FileWritex. With null those fields stay zero.
    if (extension) std::memcpy(entry->pl_reference, extension, sizeof(vat_register_entry) - offsetof(vat_register_entry, pl_reference));
}

// The same for the table without registers. The register protocol, non-recoverable VAT, waiting
// amounts and extension fields stay empty or zero, since nothing in the row fills them.
void vatreg_row_unpack(vat_register_entry* entry, const cevatreg_row& row) {
    *entry = vat_register_entry{};
    const char* r = reinterpret_cast<const char*>(&row);
    auto text = [](char* out, size_t size, const char* from, int width) {
        std::snprintf(out, size, "%s", std::string(rtrim(field_text(from, width))).c_str());
    };
    text(entry->year, sizeof entry->year, r, 2);
    text(entry->period, sizeof entry->period, r + 2, 2);
    text(entry->company, sizeof entry->company, r + 4, 8);
    std::snprintf(entry->directory, sizeof entry->directory, "%.8s", _wdname);  // the row keeps 8 characters
    text(entry->vat_code, sizeof entry->vat_code, r + 12, 3);
    text(entry->ledger, sizeof entry->ledger, r + 15, 2);
    text(entry->type, sizeof entry->type, r + 17, 3);
    text(entry->reference, sizeof entry->reference, row.reference, sizeof row.reference);
    text(entry->account, sizeof entry->account, row.account, sizeof row.account);
    text(entry->currency, sizeof entry->currency, row.currency, sizeof row.currency);
    text(entry->register_code, sizeof entry->register_code, row.register_prefix, 3);
    text(entry->protocol, sizeof entry->protocol, row.register_number, sizeof row.register_number);
    entry->flag = 'N';
    entry->number_indicator = row.number_indicator;
    text(entry->date, sizeof entry->date, row.tran_date, sizeof row.tran_date);
    text(entry->batch, sizeof entry->batch, row.batch, sizeof row.batch);
    text(entry->posting_date, sizeof entry->posting_date, row.posting_date, sizeof row.posting_date);
    entry->rate = row.rate;
    entry->base_net = row.base_net;
    entry->base_vat = row.base_vat;
    entry->net = row.net_amount;
    entry->vat = row.vat_amount;
    entry->kind = row.row_kind;
}

void vatreg_set_allocations(vatreg_allocations_fn fn) {
    hook_note("vatreg_set_allocations", fn != nullptr);
    // Passing null switches the sharing off, and vatreg_apportion_payment then only writes the
    // list.
    allocations_source = fn;
}

int vatreg_apportion_payment(const char* supplier, const char* invoice, int decimals, int decimals2) {
    list_state& s = state();
    std::vector<double> allocations;
    if (allocations_source && s.started) {
        allocations.resize(kMaxAllocations);
        const int n = allocations_source(supplier, invoice, allocations.data(), kMaxAllocations);
        // A count of 0 or less means no allocations, and one above the buffer's size is cut to it.
        allocations.resize(n > 0 ? std::min(n, kMaxAllocations) : 0);
    }
    double total = 0;
    for (const double a : allocations) total += a;
    // The shares are divided by the total, so allocations that cancel out, such as 50 and -50, are
    // not shared at all.
    if (!allocations.empty() && total != 0) {
        const int handle = FileOpen(kCompensation, 2);
        list_entry e{};
        for (int more = ll_read0(&s.list, 'F', &e); more && handle >= 0; more = ll_read0(&s.list, 'N', &e)) {
            char code[4];
            std::snprintf(code, sizeof code, "%.3s", e.key + 9);
            cerrule_row rule{};
            const bool by_rule = round_rule_apply(code, &rule, 0) != 0;
            // What is still to be given out, in base and in document currency. Each part is taken
            // off, and the last allocation gets the rest, so the parts add up to the entry's VAT:
            // 10.00 over three equal allocations gives 3.33, 3.33 and 3.34.
            double left1 = e.base_vat;
            double left2 = e.vat;
            for (size_t i = 0; i < allocations.size(); ++i) {
                double part1 = left1;
                double part2 = left2;
                if (i + 1 < allocations.size()) {
                    part1 = pellround(e.base_vat * allocations[i] / total, decimals, 0);
                    part2 = pellround(e.vat * allocations[i] / total, decimals2, 0);
                    // The document part goes in first and the base part second, the other way
                    // round from their numbering here; both may be changed by the rule.
                    if (by_rule) round_by_rule(&part2, &part1, rule.rule, 1, decimals, decimals2, "TRANSACTION", "");
                    // Rounding up can ask for more than is left; the part is then cut to the rest,
                    // so the later allocations get nothing instead of an amount of the opposite
                    // sign.
                    if (std::fabs(part1) > std::fabs(left1)) part1 = left1;
                    if (std::fabs(part2) > std::fabs(left2)) part2 = left2;
                }
                left1 -= part1;
                left2 -= part2;
                cecpvat_row row{};
                char head[16];
                // 2+8+3+2 gives the 15 characters copied into row and key. Neither the invoice nor
                // the allocation is part of it.
                std::snprintf(head, sizeof head, "CP%-8.8s%-3.3sPL", supplier ? supplier : "", code);
                std::memcpy(&row, head, 15);
                char key[RECORD_KEY_MAX + 1] = {};
                std::memcpy(key, head, 15);
                cecpvat_row stored{};
                // A row already stored under this key takes the part on top of its initial and
                // waiting amounts. It is read with the lock on and unlocked after the rewrite, and
                // no second row is written.
                if (FileRead(kCompensation, 2, 'D', 1, key, 1, &stored, 0)) {
                    stored.initial1 += part1;
                    stored.initial2 += part2;
                    stored.waiting1 += part1;
                    stored.waiting2 += part2;
                    FileRewrite(kCompensation, 2, &stored);
                    FileUnlock(kCompensation, 2);
                    continue;
                }
                field_set(row.source_reference, invoice ? invoice : "");
                field_set(row.source_type, "PAY");
                row.initial1 = row.waiting1 = part1;
                row.initial2 = row.waiting2 = part2;
                FileWrite(kCompensation, 2, &row, 0);
            }
        }
    }
    // Reached in every case, also without allocations or when cecpvat.m could not be opened: the
    // register rows do not depend on the sharing.
    return vatreg_write_all();
}

int pl_item_position(char* key, int slot, char mode, int keyno) {
    // Only the result of the read is wanted; the row's content lands here and is not given out.
    static std::array<char, kCashScratch> scratch;
    return FileRead(kPurchaseCash, slot, mode, keyno, key, 0, scratch.data(), 0);
}

namespace {

// What a register entry shows on a screen beside its own fields.
struct screen_companion {
    char defer[2];
    char number_indicator[2];
    char kind[2];
    long trandate;
    char trandate_s[9];
    long regdate;
    char regdate_s[9];
};
screen_companion& companion() {
    // Static, so the bound fields still exist after vatreg_screen_fields has returned. There is
    // one set only: binding a second entry overwrites the first one's values.
    static screen_companion c;
    return c;
}

}  // namespace

int vatreg_screen_fields(vat_register_entry* e) {
    screen_companion& c = companion();
    c = screen_companion{};
    c.defer[0] = e->flag;
    c.number_indicator[0] = e->number_indicator;
    c.kind[0] = e->kind;
    std::snprintf(c.trandate_s, sizeof c.trandate_s, "%.8s", e->date);
    c.trandate = datchk(c.trandate_s);
    gettime();
    // The register date shown is the current one from sysdate, not a stored one, as the entry
    // carries none.
    std::snprintf(c.regdate_s, sizeof c.regdate_s, "%.8s", sysdate);
    c.regdate = datchk(c.regdate_s);
    char base_format[16];
    // The system key LOCALDEC sets the decimals of the base currency amounts; without it they are
    // shown as "N20.2".
    std::snprintf(base_format, sizeof base_format, "N20.%d",
                  syskey_exists("LOCALDEC") ? syskey_int("LOCALDEC", "") : 2);
    int n = 0;
    // Each call takes the next position, so the order of the calls is the order of the fields and
    // n ends as their count, which is the result.
    auto bind = [&n](std::string_view name, const field_ref& value, std::string_view format = "") {
        AccessScreen(0, ++n, name, 0, value, format);
    };
    bind("year", field_ref(e->year, sizeof e->year));
    bind("period", field_ref(e->period, sizeof e->period));
    bind("company", field_ref(e->company, sizeof e->company));
    bind("wdname", field_ref(e->directory, sizeof e->directory));
    bind("vatcode", field_ref(e->vat_code, sizeof e->vat_code));
    bind("source", field_ref(e->ledger, sizeof e->ledger));
    bind("trantype", field_ref(e->type, sizeof e->type));
    bind("tranno", field_ref(e->reference, sizeof e->reference));
    bind("corscode", field_ref(e->account, sizeof e->account));
    bind("tcurrcode", field_ref(e->currency, sizeof e->currency));
    bind("defer", field_ref(c.defer, sizeof c.defer), "U1");
    bind("protno", field_ref(e->protocol, sizeof e->protocol));
    bind("trannoind", field_ref(c.number_indicator, sizeof c.number_indicator), "U1");
    bind("trandate", field_ref(&c.trandate));
    bind("trandate_s", field_ref(c.trandate_s, sizeof c.trandate_s));
    bind("regdate", field_ref(&c.regdate));
    bind("regdate_s", field_ref(c.regdate_s, sizeof c.regdate_s));
    bind("batno", field_ref(e->batch, sizeof e->batch));
    bind("vatrate", field_ref(&e->rate), "N20.3");
    bind("netbase", field_ref(&e->base_net), base_format);
    bind("vatbase", field_ref(&e->base_vat), base_format);
    bind("nettran", field_ref(&e->net), "N20.6");
    bind("vattran", field_ref(&e->vat), "N20.6");
    bind("vattype", field_ref(c.kind, sizeof c.kind), "U1");
    return n;
}
