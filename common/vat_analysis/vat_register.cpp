/*
 * Writes VAT register rows and hands out protocol numbers. An entry goes to one of two register
 * tables, chosen by using_da0370(); both paths start the row with the same leading key and share
 * the copying of amounts. A cash entry whose key is already there is added to the stored row.
 * Protocol numbers come from a counter row in sysdir.m, and the writer takes none itself but
 * copies the one held in the entry. Both public functions answer -1 or 0 and leave the status in
 * errcode.
 */
#include "common/vat_analysis/vat_register.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/record_services.h"
#include "records/services/using.h"
#include "tables/vat_register.h"

namespace {

constexpr int kPlainRegister = 10;
constexpr int kRegister = 224;
constexpr int kRegisterSlot = 2;
constexpr int kReferenceExt = 475;  // cevatrgi.m: purchase reference and extra text
constexpr int kRatesExt = 910;      // cevatrge.m: the conversion's rates
// The widths in head_key add up to this: 2 + 2 + 8 + 3 + 2 + 3 + 10 + 8 + 3 = 41. Both writers
// copy this many bytes over the start of their row, so the format and the constant must change
// together.
constexpr int kHeadLength = 41;
constexpr int kExtensionSize = 42;
// The highest number handed out: 999997 is followed by 999998, and that by 1.
constexpr int kLastProtocol = 999998;

// The leading key of a register row: year, period, company, VAT code,
// ledger, type, reference, account and currency.
std::string head_key(const vat_register_entry& e) {
    char key[kHeadLength + 1];
    // Each part is both padded and cut to its width, so a short or an overlong value cannot shift
    // the parts behind it.
    std::snprintf(key, sizeof key, "%-2.2s%-2.2s%-8.8s%-3.3s%-2.2s%-3.3s%-10.10s%-8.8s%-3.3s", e.year, e.period,
                  e.company, e.vat_code, e.ledger, e.type, e.reference, e.account, e.currency);
    return key;
}

// The entry's register and protocol number as the row keeps them.
std::string register_protocol(const vat_register_entry& e) {
    char text[14];
    std::snprintf(text, sizeof text, "%-3.3s%-10.10s", e.register_code, e.protocol);
    return text;
}

// Works for both row types because they name these fields alike. The non-recoverable VAT is not
// among them; write_with_registers sets it.
template <class Row>
void put_amounts(Row& row, const vat_register_entry& e) {
    row.rate = e.rate;
    row.base_net = e.base_net;
    row.base_vat = e.base_vat;
    row.net_amount = e.net;
    row.vat_amount = e.vat;
    row.row_kind = e.kind;
}

// Compares two characters only, so "VCB" and "VCC" both count as cash.
bool is_cash_entry(const vat_register_entry& e) { return std::strncmp(e.type, "VC", 2) == 0; }

// The register's key holds no part that tells two cash entries of one
// invoice, code and period apart: a later one is summed into the row
// already written, so that no paid VAT is lost.
template <class Row>
int sum_into_row(int handle, const Row& row) {
    // Key 1 ends before the register prefix.
    char key[offsetof(Row, register_prefix) + 1] = {};
    std::memcpy(key, &row, offsetof(Row, register_prefix));
    Row stored{};
    // The row stays locked from this read to the rewrite; without that, two payments added at the
    // same time could each start from the old sums and one would be lost.
    int status = read_locked_waiting(handle, key, &stored, sizeof stored, "cevatreg", false);
    if (status < 0) return status;
    // Only sums change: a stored base_vat of 20 and a later 5 give 25, while the rate, kind and
    // protocol stay those of the first entry.
    stored.base_net += row.base_net;
    stored.base_vat += row.base_vat;
    stored.net_amount += row.net_amount;
    stored.vat_amount += row.vat_amount;
    // Decided at compile time by the row type, so a row without this field still compiles.
    if constexpr (requires { stored.nonrec_vat; }) stored.nonrec_vat += row.nonrec_vat;
    status = ARewrite(handle, &stored, sizeof stored, 1);
    // Runs after a failed rewrite too, so that the lock is not left behind; the status to return
    // is already saved.
    dbi_unlock(handle, 0);
    return status;
}

int write_with_registers(const vat_register_entry& e) {
    cevatrg_row row{};
    const std::string head = head_key(e);
    std::memcpy(&row, head.data(), kHeadLength);
    std::memcpy(row.protocol, register_protocol(e).data(), sizeof row.protocol);
    std::memset(row.register_prefix, ' ', sizeof row.register_prefix);
    std::memset(row.register_number, ' ', sizeof row.register_number);
    std::memset(row.filter, ' ', sizeof row.filter);
    char document[sizeof row.document + 1];
    std::snprintf(document, sizeof document, "%-6.6s", e.document);
    std::memcpy(row.document, document, sizeof row.document);
    put_amounts(row, e);
    row.nonrec_vat = e.nonrec;
    const int handle = FileOpen(kRegister, kRegisterSlot);
    if (handle < 0) return handle;
    FXMarkColumns(kRegister, kReferenceExt);
    FXMarkColumns(kRegister, kRatesExt);
    // The entry's tail is passed as one block from pl_reference on: 11 + 11 + 8 + 8 + 2 + 2 = 42
    // bytes. A change to those fields stops the build here.
    static_assert(sizeof(vat_register_entry) - offsetof(vat_register_entry, pl_reference) == kExtensionSize);
    // The extended write answers true or false; its status is in errcode.
    FileWritex(kRegister, kRegisterSlot, handle, &row, &e.pl_reference, 0, sizeof row, kExtensionSize);
    // Taken at once, before another file call can replace it.
    const int status = errcode;
    // For other types a duplicate stays an error, so an invoice posted twice is not counted twice.
    if (status == DUPLICATE && is_cash_entry(e)) return sum_into_row(handle, row);
    return status;
}

int write_plain(const vat_register_entry& e) {
    cevatreg_row row{};
    const std::string head = head_key(e);
    std::memcpy(&row, head.data(), kHeadLength);
    char prefix[sizeof row.register_prefix + 1];
    // Three characters of the register code, padded with blanks to 18.
    std::snprintf(prefix, sizeof prefix, "%-18.3s", e.register_code);
    std::memcpy(row.register_prefix, prefix, sizeof row.register_prefix);
    char number[sizeof row.register_number + 1];
    std::snprintf(number, sizeof number, "%-6.6s", e.protocol);
    std::memcpy(row.register_number, number, sizeof row.register_number);
    put_amounts(row, e);
    const int handle = FileOpen(kPlainRegister, kRegisterSlot);
    if (handle < 0) return handle;
    const int status = AWrite(handle, &row, sizeof row, 0);
    if (status == DUPLICATE && is_cash_entry(e)) return sum_into_row(handle, row);
    return status;
}

// Picks the last letter of the counter's key, and so which documents share a run of numbers.
// Without the shared setting a kind "CRN" counts under 'C'; a null or empty kind falls back to
// 'I'.
char protocol_series(const char* ledger, const char* kind) {
    if (syskey_yes("VATPROTSAM", "00")) return ledger && std::strncmp(ledger, "SL", 2) == 0 ? 'I' : 'R';
    if (kind && std::strncmp(kind, "INV", 3) == 0) return 'I';
    return kind && kind[0] ? kind[0] : 'I';
}

}  // namespace

int vat_register_write(const vat_register_entry& entry) {
    const int status = using_da0370() ? write_with_registers(entry) : write_plain(entry);
    errcode = status;
    if (status >= 0) return -1;
    fpopmsg("vat_reg_not_updated", rtrim(field_text(entry.reference, sizeof entry.reference)));
    // Set again because showing the message may change errcode, and callers read the write status
    // there.
    errcode = status;
    return 0;
}

int vatprot_increment(char* number_out, const char* ledger, const char* kind, int /*flag*/) {
    // Emptied first, so every failure below leaves an empty number.
    number_out[0] = '\0';
    char name[sizeof syrec.key + 1] = {};
    std::snprintf(name, sizeof name, "%.2sLASTVP%c", ledger ? ledger : "", protocol_series(ledger, kind));
    // The transaction opened here is closed by ACommit on every path, also when the file does not
    // open.
    ABegin();
    int handle = -1;
    AOpen("sysdir.m", nullptr, 1, &handle, 1, 0);
    int status = errcode;
    if (handle >= 0) {
        sysdir_rec row{};
        char key[sizeof name] = {};
        std::memcpy(key, name, sizeof name);
        status = read_locked_waiting(handle, key, &row, sizeof row, name, false);
        const bool missing = status == MISSING;
        char last[7] = {};
        // Six characters are copied into a zeroed buffer of seven, which gives atoi its
        // terminator.
        if (!missing) std::memcpy(last, row.value, 6);
        const int previous = missing ? 0 : std::atoi(last);
        // A stored value that is not a number reads as 0, so the series goes on with 1.
        const int next = previous >= kLastProtocol || previous < 0 ? 1 : previous + 1;
        char value[8];
        std::snprintf(value, sizeof value, "%06d", next);
        if (missing) {
            row = sysdir_rec{};
            field_set(row.key, name);
            field_set(row.value, value);
            status = AWrite(handle, &row, sizeof row, 0);
        } else if (status >= 0) {
            // Only the six digits are replaced; the rest of the stored value is kept.
            std::memcpy(row.value, value, 6);
            status = ARewrite(handle, &row, sizeof row, 1);
        }
        // The number is given out only once the counter is stored; the seventh byte is the
        // terminator.
        if (status >= 0) std::memcpy(number_out, value, 7);
        dbi_unlock(handle, 0);
        dbi_close(handle, 0);
    }
    ACommit();
    errcode = status;
    return status >= 0 ? -1 : 0;
}
