// What every debit note routine shares: the settings block of a run, the
// initial debit line, its key, its VAT and the base values of its coding,
// and the batch counter.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/currencies/rate_screen.h"
#include "common/ledgers/vat/vat.h"
#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "purchasing/debit_notes/debit_notes.h"
#include "purchasing/order_locations/side_records.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/record_services.h"
#include "records/services/using.h"
#include "tables/purchase_orders.h"
#include "tables/vat.h"

namespace {

// Trailing blanks are cut, so a value stored padded still matches literals such as "BASE" or
// "STOCK", and a key holding only blanks comes back empty.
std::string key_text(const char* name) { return std::string(rtrim(syskey_get(name, "00"))); }

// A counter key read with its row lock: another user's hold is waited for
// a second, then the clerk is told and the read tried again; a run without
// a clerk waits a second between tries and gives up after about a minute
// with "sykey_locked" in the run log (LOCKED). MISSING when the key is not
// there.
int counter_read(int sysdir, const char* name, sysdir_rec& row) {
    char key[64];
    std::snprintf(key, sizeof key, "%s", name);
    row_lock_policy policy;
    policy.popup = "sykey_locked";
    policy.popup_text = name;
    policy.give_up = [name] { runlog_write(fmsg("sykey_locked", name)); };
    return wait_for_row_lock(
        [&] {
            // The choice is made again on each try. With a clerk the read itself waits for the
            // lock; without one it is a plain read, and the pause between tries is left to
            // wait_for_row_lock.
            return user_present() ? dbi_read_wait(sysdir, DBI_EQUAL, key, 1, &row, sizeof row, 1000)
                                  : dbi_read(sysdir, DBI_EQUAL, key, 1, 1, &row, sizeof row);
        },
        policy);
}

}  // namespace

// One block, created at the first call and handed out by reference, so a change made through it is
// seen by every later caller.
podeb_settings& podeb_config() {
    static podeb_settings s;
    return s;
}

// The settings are stored before the account check, so a false return still leaves them replaced.
// The company, the category, the dates, the year and the period are not touched here.
bool podeb_read_settings() {
    podeb_settings& s = podeb_config();
    s.value_dp = syskey_int("STVALDEC", "00");
    s.qty_dp = syskey_int("STQTYDEC", "00");
    s.local_dp = syskey_int("LOCALDEC", "00");
    s.debit_qty_rule = key_text("PODEBQTY");
    s.default_vat = key_text("POVATCODE");
    s.vat_round = key_text("CEVATROUND");
    // Any other value, blank included, becomes NONE, so later code has just three cases to tell
    // apart.
    if (s.vat_round != "BASE" && s.vat_round != "TRANSACTION") s.vat_round = "NONE";
    s.da0370 = using_project("DA0370", 0) != 0;
    s.da0659 = using_project("DA0659", 0) != 0;
    if (key_text("PONLACC").empty()) {
        fpopmsg("PONLACC_blank");
        return false;
    }
    return true;
}

// The text fields set here are filled with blanks, while everything not named stays at zero bytes.
// That includes the batch, the supplier and the receipt line key, which the caller must set before
// the line is keyed or written.
podbdet_row podeb_initial_line() {
    podbdet_row l{};
    field_set(l.line_origin, " ");
    field_set(l.line_type, " ");
    field_set(l.comment, std::string(40, ' '));
    field_set(l.po_line, std::string(14, ' '));
    field_set(l.warehouse, "  ");
    field_set(l.product, std::string(20, ' '));
    field_set(l.unit, std::string(10, ' '));
    field_set(l.currency, "    ");
    field_set(l.vat_class, " ");
    field_set(l.vat_code, "  ");
    field_set(l.due_date, std::string(8, ' '));
    field_set(l.vat_account, std::string(16, ' '));
    field_set(l.debit_account, std::string(16, ' '));
    field_set(l.credit_account, std::string(16, ' '));
    // Taken from the settings block, so podeb_read_settings has to run first; before that the
    // block's default of 2 decimals would be used.
    l.currency_dp = podeb_config().local_dp;
    l.rate = 1.0;
    return l;
}

void podeb_line_key(const podbdet_row& line, char* out) {
    // Copies across several adjacent fields starting at batch: 4 characters of batch, 8 of
    // supplier, 6 of receipt and 6 of receipt line make the 24. The order of these fields in
    // podbdet_row must therefore not change.
    std::memcpy(out, line.batch, PODEB_KEY_LENGTH);
    out[PODEB_KEY_LENGTH] = '\0';
}

std::string podeb_coding_key(const podbdet_row& line) {
    char key[64];
    std::snprintf(key, sizeof key, "%-4.4s%-6.6s%-6.6s      ", std::string(line.batch, 4).c_str(),
                  std::string(line.receipt, 6).c_str(), std::string(line.receipt_line, 6).c_str());
    return key;
}

void podeb_line_vat(podbdet_row& line) {
    cevat_row code{};
    cevat_ext x{};
    char vat[8];
    std::snprintf(vat, sizeof vat, "%-3.3s", line.vat_code);
    // An unknown code raises no refusal: both records are cleared, which gives the line a rate of
    // 0, blank accounts and no VAT.
    if (!vat_code_check(vat, &code, VAT_CHECK_SILENT, 1, "", &x)) {
        code = cevat_row{};
        x = cevat_ext{};
    }
    line.vat_percent = code.rate;
    line.non_rec_percent = x.non_recov_rate;
    field_set(line.vat_account, rtrim(field_text(code.nominal_account)));
    field_set(line.debit_account, rtrim(field_text(x.podebit)));
    field_set(line.credit_account, rtrim(field_text(x.pocredit)));
    const double value = static_cast<double>(line.foreign_value);
    const double percent = static_cast<double>(line.vat_percent);
    const int dp = line.currency_dp;
    // Rounded to the decimals of the line's own currency, not to LOCALDEC: 21 percent of 200.00
    // gives 42.00.
    line.vat_value = pellround(percent / 100 * value, dp);
    const double nonrec = static_cast<double>(line.non_rec_percent);
    // The share is taken from the VAT already rounded, so 25 percent of 42.00 gives 10.50. Without
    // DA0370 or a share the field is set to 0, which clears any earlier amount.
    line.non_recov_value = podeb_config().da0370 && nonrec > 0
                               ? pellround(nonrec / 100 * static_cast<double>(line.vat_value), dp)
                               : 0.0;
}

// Returns 0 both when the coding file cannot be opened and when the line has no coding rows.
double podeb_coding_total(const podbdet_row& line) {
    const int h = FileOpen(PONL_FILE, 2);
    if (h < 0) return 0;
    const std::string prefix = "T" + podeb_coding_key(line);
    char key[64];
    std::snprintf(key, sizeof key, "%s", prefix.c_str());
    double total = 0;
    ponlcode_row row{};
    // Reads no data and its result is not tested; it only sets the place from which the DBI_NEXT
    // reads go on. The walk ends at the first row whose key no longer starts with the prefix.
    ARead(h, DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (ARead(h, DBI_NEXT, key, 1, 0, &row, sizeof row) >= 0 &&
           std::strncmp(row.coding_key, prefix.c_str(), prefix.size()) == 0)
        total += row.value;
    return total;
}

int podeb_coding_base(const podbdet_row& line) {
    const int h = FileOpen(PONL_FILE, 2);
    if (h < 0) return 0;
    const std::string prefix = "T" + podeb_coding_key(line);
    char key[64];
    std::snprintf(key, sizeof key, "%s", prefix.c_str());
    podbdet_x x{};
    // Without DA0659, or when the line has no extension row, x stays zero and the conversion below
    // falls back to dividing by the line's rate.
    if (podeb_config().da0659) podeb_line_read_x(line, x);
    // Built once before the walk, so all coding rows convert at the same rate. At a rate of 1.1, a
    // value of 110.00 gets a base value of 100.00.
    const podeb_rates rates(line, x);
    ponlcode_row row{};
    ARead(h, DBI_EQUAL, key, 1, 0, nullptr, 0);
    int status = 0;
    while ((status = ARead(h, DBI_NEXT, key, 1, 0, &row, sizeof row)) >= 0 &&
           std::strncmp(row.coding_key, prefix.c_str(), prefix.size()) == 0) {
        if (row.value == 0) continue;
        row.base_value = rates.to_base(row.value, podeb_config().local_dp);
        // A failed rewrite stops the walk at once. Rows already rewritten are not restored here,
        // so undoing them is up to the caller's transaction.
        if (ARewrite(h, &row, sizeof row, 0) < 0) return 0;
    }
    return -1;
}

// po_line must hold the full 14 characters, blank-padded: the key is padded here, but the rows
// that follow are compared with po_line as it was passed. A closed handle or an order line without
// debits gives 0.
double podeb_debited_on(int details, const char* po_line) {
    char key[64];
    std::snprintf(key, sizeof key, "%-14.14s", po_line);
    double total = 0;
    podbdet_row row{};
    // The key read finds the first row of the order line itself; the rows
    // after it follow in key order.
    if (details < 0 || ARead(details, DBI_EQUAL, key, 3, 0, &row, sizeof row) < 0) return 0;
    // The first row is already in hand from the key read, so it is added before the next one is
    // fetched.
    do {
        total += row.debit_qty;
    } while (ARead(details, DBI_NEXT, key, 3, 0, &row, sizeof row) >= 0 && std::strncmp(row.po_line, po_line, 14) == 0);
    return total;
}

char podeb_receipt_letter() { return key_text("POLASTREC") == "STOCK" ? 'G' : 'Q'; }

bool podeb_next_batch(char* batch) {
    dbi_handle sysdir(dbi_open("sysdir.m", 1, 0, 1));
    long n = 0;
    // A store that gives way to another writer reads the counter again.
    const int taken = take_giving_way([&] {
        // The row and n are set afresh on each try, so a repeat never counts on from a number
        // another writer has since taken.
        sysdir_rec row{};
        if (!sysdir.ok() || counter_read(sysdir.get(), "PODEBBATCH", row) < 0) return -1;
        n = std::atol(std::string(field_text(row.value)).c_str());
        char value[32];
        // The key holds the number to hand out next: with 0042 stored, the batch gets 0042 and
        // 0043 is written back.
        std::snprintf(value, sizeof value, "%04ld", n + 1);
        field_set(row.value, value);
        // The number is taken for good even when its batch is later erased.
        dbi_discrete_beginx();
        const int written = give_way_when_locked(sysdir.get(), dbi_rewrt(sysdir.get(), &row, sizeof row, 0));
        dbi_discrete_commitx();
        // The row lock is released whether or not the rewrite succeeded, so that other runs can
        // reach the counter.
        dbi_unlock(sysdir.get(), 0);
        return written;
    });
    if (taken < 0) {
        fpopmsg("syskey_not_found", "PODEBBATCH");
        return false;
    }
    char number[32];
    std::snprintf(number, sizeof number, "%04ld", n);
    std::memcpy(batch, number, 4);
    batch[4] = '\0';
    return true;
}

// Opens the locked read to routines outside this source. The row comes back locked, so the caller
// has to release it after its rewrite, as podeb_next_batch does.
int podeb_counter_read(int sysdir, const char* name, sysdir_rec& row) { return counter_read(sysdir, name, row); }

// ---------------------------------------------------------------- rate records

namespace {

constexpr int POHEAD_FILE = 48;
// The slot the extension columns of a single line are read through, so
// that no walk over a batch loses its place.
constexpr int EXT_SLOT = 3;

}  // namespace

podbdet_x podeb_rates_of(const rate_record& record) {
    podbdet_x x{};
    x.exrate1 = record.rate;
    x.exrate2 = record.cross_rate;
    // The length is bounded by the field size because an operator that fills its field has no
    // terminator.
    field_set(x.exop1, sizeof x.exop1, std::string(record.op, strnlen(record.op, sizeof record.op)));
    field_set(x.exop2, sizeof x.exop2, std::string(record.cross_op, strnlen(record.cross_op, sizeof record.cross_op)));
    return x;
}

bool podeb_line_read_x(const podbdet_row& line, podbdet_x& x) {
    x = podbdet_x{};
    char key[64];
    podeb_line_key(line, key);
    podbdet_row stored{};
    FXMarkColumns(PODBDET_FILE, -1);
    // The base columns land in a scratch row and are dropped, so the caller's line keeps any
    // unsaved changes. Success needs both a true result and an errcode that is not negative.
    return FileReadx(PODBDET_FILE, EXT_SLOT, -1, 'D', 1, key, 0, &stored, &x, 0, sizeof stored, sizeof x) &&
           errcode >= 0;
}

int podeb_line_write(int slot, const podbdet_row& line, const podbdet_x& x) {
    FXMarkColumns(PODBDET_FILE, -1);
    if (FileWritex(PODBDET_FILE, slot, -1, &line, &x, 0, sizeof line, sizeof x) && errcode >= 0) return 0;
    // A call that failed without setting a negative errcode still reports -1, so callers can test
    // for a result below 0.
    return errcode < 0 ? errcode : -1;
}

int podeb_line_rewrite(int slot, const podbdet_row& line, const podbdet_x& x) {
    FXMarkColumns(PODBDET_FILE, -1);
    if (FileRewritex(PODBDET_FILE, slot, -1, &line, &x, nullptr, sizeof line, sizeof x) && errcode >= 0) return 0;
    return errcode < 0 ? errcode : -1;
}

// The key is built from the line in memory, so its key fields must still be filled when this is
// called.
void podeb_line_erase_x(const podbdet_row& line) {
    if (!podeb_config().da0659) return;
    char key[64];
    podeb_line_key(line, key);
    FileErasex(PODBDET_FILE, EXT_SLOT, -1, key, 0);
}

podeb_rates::podeb_rates(const podbdet_row& line, const podbdet_x& x) {
    rate = static_cast<double>(line.rate);
    // Keeps to_base from dividing by zero; a line without a rate converts one to one.
    if (rate == 0) rate = 1;
    const std::string currency(rtrim(field_text(line.currency, sizeof line.currency)));
    // Leaves recorded false, so to_base and text use the plain rate.
    if (!podeb_config().da0659 || currency.empty()) return;
    // The order's rate record, set up again with the rates the line keeps,
    // converting from the base currency into the supplier's.
    pohead_row head{};
    char key[64];
    // The first 10 characters of the order line key are the order's own key.
    std::snprintf(key, sizeof key, "%.10s", line.po_line);
    const int headers = FileOpen(POHEAD_FILE, 1);
    if (std::string(rtrim(key)).empty() || headers < 0 ||
        ARead(headers, DBI_EQUAL, key, 1, 0, &head, sizeof head) < 0) {
        // A line without a readable order still gets a header to look up with, carrying only the
        // company from the settings and the currency set below.
        head = pohead_row{};
        field_set(head.pl_company, podeb_config().company);
    }
    // The line's currency replaces the header's, so the lookup follows the line even where the two
    // differ.
    field_set(head.currency_code, currency);
    pohead_x ext{};
    ext.exrate1 = x.exrate1;
    ext.exrate2 = x.exrate2;
    std::memcpy(ext.exop1, x.exop1, sizeof ext.exop1);
    std::memcpy(ext.exop2, x.exop2, sizeof ext.exop2);
    // The record counts only when the line has a direct rate and the lookup succeeds; in all other
    // cases the division by rate stays in force.
    if (x.exrate1 > 0 && poord_rate_lookup(ext, head, record)) recorded = true;
}

// With the plain rate, 100 at a rate of 3 gives 33.33 for 2 decimals and the unrounded quotient
// for a negative count.
double podeb_rates::to_base(double amount, int decimals) const {
    if (recorded) {
        const double base = curr_apply_rate_inverse(amount, &record, decimals < 0 ? -5 : decimals);
        return decimals < 0 ? base : pellround(base, decimals);
    }
    return decimals < 0 ? amount / rate : pellround(amount / rate, decimals);
}

std::string podeb_rates::text(int decimals) const {
    char out[48];
    if (recorded) {
        // With a rate record the number of digits comes from the record and decimals is ignored.
        // Otherwise decimals decides: 1.25 with 4 shows as "1.2500".
        curr_rate_text(out, curr_effective_rate(&record), record.digits);
        return std::string(trim(out));
    }
    std::snprintf(out, sizeof out, "%.*f", decimals, rate);
    return out;
}
