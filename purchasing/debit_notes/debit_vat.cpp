// The VAT lines of a debit batch: one added service line per group of
// lines of VAT class 'G' with the same VAT code and exchange rate, carrying
// the group's VAT and coded to the code's nominal account. Each run
// replaces the VAT lines of the one before.
//
// Every 'G' group gives its line, whatever other groups the batch holds: a
// comment line (blank class) forms a group of its own with no VAT and
// never stops the 'G' groups from getting theirs.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "common/ledgers/rounding_rules/rounding_rules.h"
#include "common/ledgers/vat/vat.h"
#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "platform/base/globals.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "purchasing/debit_notes/debit_notes.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "tables/common_browses.h"
#include "tables/vat.h"

namespace {

constexpr int POSERV_FILE = 22;

// vat is the recoverable part alone; what podeb_group_vat splits off gathers in non_recov.
struct vat_group {
    char vat_class = ' ';
    std::string vat_code;
    double rate = 1, vat = 0, non_recov = 0, non_rec_percent = 0;
    podbdet_x rates{};     // with rate records: those of its first line
    std::string po_line;   // and that line's order line
};

std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// Writes the VAT line of a group: false when its VAT code names no
// purchase service ("no_vat_serv_code").
bool add_vat_line(const vat_group& g, const char* batch, const char* supplier, const char* receipt,
                  const std::string& currency) {
    // The VAT code and its service are both checked before anything is written, so a refused group
    // leaves no line and no coding.
    cevat_row code{};
    char vat[8];
    std::snprintf(vat, sizeof vat, "%-3.3s", g.vat_code.c_str());
    if (!vat_code_check(vat, &code, VAT_CHECK_POPUP, 0, "", nullptr)) return false;
    const std::string service_code = text_of(code.tax_service, sizeof code.tax_service);
    poserv_row service{};
    char key[64];
    std::snprintf(key, sizeof key, "%-20.20s", service_code.c_str());
    const int services = FileOpen(POSERV_FILE, 1);
    // The blank code is tested first, so the service table is not searched with an empty key.
    if (service_code.empty() || services < 0 ||
        ARead(services, DBI_EQUAL, key, 1, 0, &service, sizeof service) < 0) {
        fpopmsg("no_vat_serv_code", service_code);
        return false;
    }
    podbdet_row l = podeb_initial_line();
    field_pad(l.batch, sizeof l.batch, batch);
    field_pad(l.supplier, sizeof l.supplier, supplier);
    field_pad(l.receipt, sizeof l.receipt, receipt);
    field_set(l.line_origin, "A");
    field_set(l.line_type, "S");
    // The order line stays blank because the VAT belongs to a whole group, not to one order line.
    field_set(l.po_line, "");
    field_set(l.product, service_code);
    field_set(l.unit, text_of(service.unit, sizeof service.unit));
    field_set(l.currency, currency);
    // With every quantity 1, the unit cost and the line value are both the group's VAT.
    l.return_qty = l.received_qty = l.invoiced_qty = l.debit_qty = l.orig_debit_qty = 1;
    l.foreign_cost = l.foreign_value = g.vat;
    // The group's rates, through the order of its first line.
    podbdet_row first = l;
    // Only this copy carries the order line, which podeb_rates gets for the conversion; the line
    // that is written keeps its blank one.
    std::memcpy(first.po_line, g.po_line.data(), std::min(g.po_line.size(), sizeof first.po_line));
    first.rate = g.rate;
    const double base = podeb_rates(first, g.rates).to_base(g.vat, podeb_config().local_dp);
    l.local_cost = l.local_value = base;
    l.rate = g.rate;
    field_set(l.vat_class, "V");
    field_set(l.vat_code, g.vat_code);
    field_set(l.due_date, sysdate);
    l.non_recov_value = g.non_recov;
    // The line is added before its coding, so a failed add leaves no coding behind. A failure here
    // or in the coding also returns false.
    if (podeb_add_line(l, 'S', &g.rates) < 0) return false;
    ponl_setup(podeb_config().company.c_str(), g.rate);
    const std::string coding = podeb_coding_key(l);
    // The result is kept until after ponl_close, so the coding set up above is closed whether or
    // not the code was added.
    const int done = ponl_code_add('T', coding.c_str(), nullptr, text_of(code.nominal_account, sizeof code.nominal_account).c_str(),
                                   g.vat, g.non_recov, l.currency_dp);
    podeb_coding_base(l);
    ponl_close();
    return done != 0;
}

// Erases the VAT lines of the batch with their coding.
void erase_vat_lines(int details, const char* batch) {
    char key[64];
    std::snprintf(key, sizeof key, "%-4.4s", batch);
    podbdet_row line{};
    ARead(details, DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (ARead(details, DBI_NEXT, key, 1, 0, &line, sizeof line) >= 0 && std::strncmp(line.batch, batch, 4) == 0) {
        // Class 'V', set by add_vat_line, is the mark by which earlier VAT lines are found; all
        // other lines stay.
        if (line.vat_class[0] != 'V') continue;
        ponl_codes_delete(podeb_coding_key(line).c_str(), 'T', nullptr);
        // The extra row goes only once the line itself has been erased.
        if (AErase(details) >= 0) podeb_line_erase_x(line);
    }
}

}  // namespace

// Returns the recoverable VAT of one line and puts the rest in non_recov, which must not be null.
// For 10 debited at 12.50 and a rate of 20, the VAT is 25.00; with da0370 on and 40 percent not
// recoverable, non_recov is 10.00 and 15.00 is returned.
double podeb_group_vat(const podbdet_row& line, const char* vat_code, double* non_recov, double non_rec_percent) {
    const podeb_settings& s = podeb_config();
    double rate = 0;
    vat_rate(vat_code, &rate, VAT_CHECK_SILENT);
    const double base = static_cast<double>(line.debit_qty) * static_cast<double>(line.foreign_cost);
    const int dp = line.currency_dp;
    double vat = pellround(rate * base / 100, dp);
    // Where the rounding rule applies, the unrounded amount is used, so 17.5 percent of 10.03
    // stays 1.75525 instead of becoming 1.76.
    if (s.da0370 && s.vat_round != "NONE" && round_rule_apply(vat_code, nullptr, 0)) vat = rate * base / 100;
    *non_recov = 0;
    if (s.da0370 && non_rec_percent != 0) {
        *non_recov = pellround(non_rec_percent / 100 * vat, dp);
        // Subtracting the rounded share, rather than rounding both, makes the two parts add up to
        // the line's VAT.
        vat -= *non_recov;
    }
    return vat;
}

// Works in separate passes: count the lines and find the currency, erase the old VAT lines, gather
// the groups, then write. New lines are added after the last scan has ended, so no scan meets
// them.
void podeb_batch_vat(const char* batch, const char* supplier, const char* receipt) {
    const int details = FileOpen(PODBDET_FILE, 2);
    if (details < 0) return;
    char key[64];
    std::snprintf(key, sizeof key, "%-4.4s", batch);
    podbdet_row line{};
    int count = 0;
    std::string currency;
    double batch_rate = 1.0;
    ARead(details, DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (ARead(details, DBI_NEXT, key, 1, 0, &line, sizeof line) >= 0 && std::strncmp(line.batch, batch, 4) == 0) {
        if (line.vat_class[0] != 'V') ++count;
        // batch_rate serves just to end the search: the currency comes from the first receipt line
        // whose rate is not 1, or from the last receipt line when all are 1. A batch of added
        // lines alone leaves it empty.
        if (line.line_origin[0] != 'A' && batch_rate == 1.0) {
            currency = text_of(line.currency, sizeof line.currency);
            batch_rate = line.rate;
        }
    }
    // Old VAT lines are not counted, so a batch holding nothing else stops here, before they are
    // erased.
    if (count == 0) {
        fpopmsg("no_lines");
        return;
    }
    erase_vat_lines(details, batch);
    std::map<std::string, vat_group> groups;
    std::snprintf(key, sizeof key, "%-4.4s", batch);
    ARead(details, DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (ARead(details, DBI_NEXT, key, 1, 0, &line, sizeof line) >= 0 && std::strncmp(line.batch, batch, 4) == 0) {
        // A zero byte is taken as a blank class, so both fall into the same kind of group.
        const char vat_class = line.vat_class[0] ? line.vat_class[0] : ' ';
        if (vat_class == 'R' || vat_class == 'V') continue;
        const std::string code = text_of(line.vat_code, sizeof line.vat_code);
        podbdet_x x{};
        if (podeb_config().da0659) podeb_line_read_x(line, x);
        char group_key[64];
        // Fixed widths keep the parts of the key apart: class G, code S and rate 1.25 give "GS
        // 1.25000000" padded to 19 characters. With da0659 both recorded rates and their operators
        // take the place of the line's rate.
        if (podeb_config().da0659)
            std::snprintf(group_key, sizeof group_key, "%c%-3.3s%-15.8f%-1.1s%-15.8f%-1.1s", vat_class, code.c_str(),
                          x.exrate1, std::string(x.exop1, strnlen(x.exop1, sizeof x.exop1)).c_str(), x.exrate2,
                          std::string(x.exop2, strnlen(x.exop2, sizeof x.exop2)).c_str());
        else
            std::snprintf(group_key, sizeof group_key, "%c%-3.3s%-15.8f", vat_class, code.c_str(),
                          static_cast<double>(line.rate));
        // Must be asked before the next line, which creates the group when it is missing.
        const bool known = groups.count(group_key) != 0;
        vat_group& g = groups[group_key];
        // Later lines add amounts only, so the first line's rates, order line and non-recoverable
        // percentage stand for the whole group.
        if (!known) {
            g.vat_class = vat_class;
            g.vat_code = code;
            g.rate = line.rate;
            g.non_rec_percent = line.non_rec_percent;
            g.rates = x;
            g.po_line.assign(line.po_line, sizeof line.po_line);
        }
        double non_recov = 0;
        char vat_code[8];
        std::snprintf(vat_code, sizeof vat_code, "%-3.3s", code.c_str());
        // VAT is worked out per line and then summed: two lines of 10.03 at 17.5 percent, each
        // rounded to 1.76, give 3.52, where their total would give 3.51.
        g.vat += podeb_group_vat(line, vat_code, &non_recov, g.non_rec_percent);
        g.non_recov += non_recov;
    }
    // The result is not tested, so a group that is refused does not keep the next from getting its
    // line. The map's order means the lines are written by VAT code, then rate.
    for (const auto& [group_key, g] : groups)
        if (g.vat_class == 'G') add_vat_line(g, batch, supplier, receipt, currency);
}
