/*
 * Works out the IPI and ICMS of a requisition line and turns their sums into service lines of the
 * requisition itself. poreq_line_lp_taxes leaves the amounts in the line's extension struct, and
 * they must be stored before poreq_ipi_lines or poreq_icms_line walks the requisition and adds
 * them up. Both walks hand a sum to poreq_tax_line_new, which fills the row and writes its nominal
 * coding, then to write_tax_line, which stores the row and the legal-paper row of the coding. A
 * rebuild knows the lines it has to replace by goods_vat_ind "V".
 */
#include "common/purchasing/po_tax_lines/requisition_tax_lines.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currency_conversion.h"
#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/purchasing/requisitions/requisition_costing.h"
#include "common/purchasing/requisitions/requisition_headers.h"
#include "common/purchasing/requisitions/requisition_lines.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "common/purchasing/po_tax_lines/po_tax_lines.h"
#include "extensions/purchasing.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/brazil_taxes.h"
#include "tables/requisition_headers.h"
#include "tables/requisitions.h"

namespace {

constexpr int FILE_STATE = 84;  // cestate.m
// Bytes of a poserv.m row as lp_tax_line_service_read fills it; the constants below are byte
// offsets into that row.
constexpr int SERVICE_ROW = 293;
constexpr int SERVICE_DESCRIPTION_AT = 22;
constexpr int SERVICE_UNIT_AT = 86;
constexpr int SERVICE_LONG_DESCRIPTION_AT = 44;
constexpr int SERVICE_NL_CATEGORY_AT = 98;
constexpr int SERVICE_SHOW_DETAIL_AT = 167;

std::string lines_path() { return std::string(FilePrefix(POREQD_FILE)) + "poreqd.m"; }
std::string services_path() { return std::string(FilePrefix(22)) + "poserv.m"; }

std::string line_key_of(const poreqd_row& line) {
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s%-4.4s", line.requisition_number, line.line_number);
    return key;
}

// The blanks that fill the number up matter to the walks below: they compare the whole width, so
// "R1" does not take in the lines of "R10".
std::string number_of(const poreq_row& header) {
    char key[POREQ_NUMBER_LEN + 1];
    std::snprintf(key, sizeof key, "%-10.10s", header.requisition_number);
    return key;
}

// Writes a new tax line with a cleared extension struct marked kind.
bool write_tax_line(int handle, poreqd_row& line, char kind) {
    // The tax amounts stay 0, so a stored tax line adds nothing when poreq_icms_line later sums
    // the ICMS of the rows.
    poreqd_x x{};
    x.icms_line[0] = kind;
    FXMarkColumns(POREQD_FILE, -1);
    FileWritex(POREQD_FILE, 1, handle, &line, &x, 0, sizeof line, sizeof x);
    // errcode is the status of the write just made. The legal-paper row follows only a stored
    // line, and false makes the caller leave before its commit.
    if (errcode < 0) return false;
    return poreq_tax_line_lp_write(x, line_key_of(line).c_str()) != 0;
}

}  // namespace

int poreq_line_lp_taxes(const poreq_x& header_ext, poreqd_x& line_ext, const poreqd_row& line, int decimals,
                        const char* discount_text) {
    // A null text counts as empty, for which atof gives a discount of 0.
    const std::string text = discount_text ? discount_text : "";
    const double value = std::atof(text.c_str());
    // atof stops at the "%". On a foreign cost of 50, "5%" gives 2.5 and "3" gives 3; only the
    // percentage is rounded to decimals.
    line_ext.line_discount =
        text.find('%') != std::string::npos ? pellround(value * line.foreign_cost / 100, decimals) : value;
    // Marks an ordinary line, against "1" and "2" on tax lines. This and the discount are set
    // before the rates are looked up, so they change even when 0 is returned.
    field_set(line_ext.icms_line, "0");

    lp_tax_matrix matrix{};
    char block[LP_COMMENT_KEY];
    stockl_row item{};
    cestate_row state{};
    const std::string warehouse(field_text(line.warehouse));
    const std::string product(field_text(line.product_code));
    if (!lp_line_tax_rates(header_ext.icms_tax_code, header_ext.ipi_tax_code, &matrix, block, &item, &state,
                           header_ext.delivery_state, line.line_type[0], warehouse.c_str(), product.c_str()))
        return 0;
    // With a cost of 50, a quantity of 2 and an IPI rate of 10 the gross is 100 and the IPI 10. An
    // ICMS rate of 18 then gives 18, or 19.8 when the IPI joins the base (18% of 110).
    const double gross = line.foreign_cost * line.quantity;
    double net = line.net_foreign_cost * line.quantity;
    // The tax functions take the types as strings, so each single character of the block gets its
    // own terminator.
    const char ipi_type[2] = {block[LP_IPI_TYPE_AT], '\0'};
    const char icms_type[2] = {block[LP_ICMS_TYPE_AT], '\0'};
    double ipi_rate = 0;
    const double ipi = lp_taxed_amount(decimals, gross, std::string(field_text(line.line_vat_code)).c_str(), &ipi_rate,
                                       ipi_type);
    // The state's discount rate is what a line's last ICMS discount is kept
    // against, as on order lines.
    double icms = 0;
    // These three go in from the last calculation and come back out through the pointers, to be
    // stored again below. A caller that passes a cleared line_ext gives up what the last
    // calculation kept.
    double reduction = line_ext.icms_discount;
    double kept_gross = line_ext.old_line_value;
    double kept_reference = line_ext.old_price;
    lp_tax_amount(icms_type, state.icms_rate, state.icms_disc_rate, &icms, &reduction, gross, ipi,
                  header_ext.ipi_on_icms, &net, warehouse.c_str(), product.c_str(), state.icms_disc_rate, &kept_gross,
                  line_ext.old_warehouse, line_ext.old_product, &kept_reference, decimals);
    // Reached only when the tax rules were found; on the early return the amounts and rates in
    // line_ext keep their former values.
    line_ext.ipi_amount = ipi;
    line_ext.ipi_tax_rate = ipi_rate;
    line_ext.icms_amount = icms;
    line_ext.icms_discount = reduction;
    line_ext.icms_tax_rate = state.icms_rate;
    line_ext.icms_disc_rate = state.icms_disc_rate;
    line_ext.old_line_value = kept_gross;
    line_ext.old_price = kept_reference;
    return -1;
}

// Formats amounts and rates alike with the currency's decimals, left-aligned in 20 characters; a
// negative decimals counts as 0.
void poreq_lp_taxes_show(const poreqd_x& line_ext, int decimals, const poreqd_row& line) {
    const auto put = [decimals](const char* field, double value) {
        char text[64];
        std::snprintf(text, sizeof text, "%-20.*f", decimals < 0 ? 0 : decimals, value);
        putfield("legal_paper", field, text);
    };
    put("ipi", line_ext.ipi_amount);
    put("icms", line_ext.icms_amount);
    put("ipi_rate", line_ext.ipi_tax_rate);
    put("icms_rate", line_ext.icms_tax_rate);
    put("icms_disc", line_ext.icms_discount);
    put("icms_disc_rate", line_ext.icms_disc_rate);
    put("value", line.total_fcost);
}

int poreq_tax_line_coding(const char* line_key, const char* nl_company, const char* account, double amount,
                          int decimals) {
    // 16 characters and the terminator, the 17 bytes lp_po_coding_account fills. "AB" over
    // "IPI-200" gives "ABI-200".
    char coded[17];
    lp_po_coding_account(nl_company, account, coded);
    // A tax line carries no non-recoverable VAT.
    return ponl_code_add('R', line_key, nullptr, coded, amount, 0, decimals);
}

int poreq_tax_line_lp_write(const poreqd_x& ext, const char* line_key) {
    ponlcol_row row{};
    // The ledger letter, the line key padded to 22 characters and six zeros, 29 characters in all.
    // The letter has to be the one poreq_tax_line_coding passes to ponl_code_add.
    std::snprintf(row.coding_key, sizeof row.coding_key, "%c%-22.22s000000", 'R', line_key);
    const bool icms_line = ext.icms_line[0] == '1';
    field_set(row.taxed, icms_line ? "y" : "n");
    row.amount = icms_line ? ext.icms_amount : 0;
    return lp_record_write(LP_WRITE_ADD, 1, &row, LP_PO_CODING);
}

// Fills the row and writes its coding but does not store the row: on -1 the caller still has to
// pass it to write_tax_line. For an amount of 0 or a missing service it returns before line is
// touched.
int poreq_tax_line_new(int kind, const poreq_row& header, poreqd_row& line, const char* vat_key, double amount,
                       int line_number, char* account, char* service_code, const poreq_x& ext) {
    // Nine decimals, so that the residue of adding fractions counts as 0: 0.1 + 0.2 - 0.3 leaves
    // about 0.00000000000000006 in a double.
    if (pellround(amount, 9) == 0) return 0;
    // Drops the marker in front of the code: "GA" gives "A". A null or empty key gives an empty
    // code.
    const char* vat_code = vat_key && vat_key[0] ? vat_key + 1 : "";
    // For IPI this fills both buffers from the VAT row, so they need 17 and 22 bytes; for ICMS
    // they keep what the caller took from the state.
    lp_tax_line_service(kind == 1 ? LP_TAX_ICMS : LP_TAX_IPI, vat_code, account, service_code);
    char service[SERVICE_ROW] = {};
    const dbi_handle services(dbi_open(services_path().c_str(), 0, 0, 0));
    if (!lp_tax_line_service_read(services.get(), service_code, service)) return 0;

    const int decimals = poreq_currency_decimals(header.pl_company, header.currency_code);
    line = poreqd_row{};
    std::memcpy(line.requisition_number, number_of(header).c_str(), POREQ_NUMBER_LEN);
    std::snprintf(line.line_number, sizeof line.line_number, "%04d", line_number);
    field_set(line.line_type, "S");
    field_set(line.warehouse, "  ");
    field_set(line.product_code, service_code);
    field_set(line.description, field_text(service + SERVICE_DESCRIPTION_AT, 21));
    field_set(line.long_description, field_text(service + SERVICE_DESCRIPTION_AT, 21));
    field_set(line.unit_code, field_text(service + SERVICE_UNIT_AT, 12));
    field_set(line.nl_category, field_text(service + SERVICE_NL_CATEGORY_AT, 4));
    line.show_detail[0] = service[SERVICE_SHOW_DETAIL_AT] ? service[SERVICE_SHOW_DETAIL_AT] : ' ';
    line.serial_number = 'N';
    line.inv_by_qty = 'N';
    // Needs unit_code, set above. The quantities and the factor are then set to 1, so that unit
    // cost and total cost are the same figure.
    poreq_line_units(std::string(field_text(line.unit_code)).c_str(), &line, 0);
    line.stock_quantity = 1;
    line.unit_factor = 1;
    line.quantity = 1;
    line.date_required = header.buyer_date;
    field_set(line.line_vat_code, kind == 1 ? "" : vat_code);
    // The mark by which the next poreq_ipi_lines finds the line and erases it. Both kinds carry
    // it, so an IPI rebuild takes out an ICMS line too.
    field_set(line.goods_vat_ind, "V");
    const double rounded = pellround(amount, decimals);
    line.stock_unit_fcost = line.total_fcost = line.foreign_cost = rounded;
    line.net_st_foreign_cost = line.stock_unit_fcost;
    line.net_foreign_cost = line.foreign_cost;
    const double rate = header.currency_rate != 0 ? header.currency_rate : 1;
    // The tax line is costed like the requisition's other lines: through its
    // rate record where rates are kept, else at the header's rate.
    poreq_rates_setup(header, ext);
    line.stock_unit_cost = line.total_cost = pellround(poreq_local_of(rounded, rate), syskey_localdec());
    poreq_line_recost(line, rate, decimals, 0);
    (void)SERVICE_LONG_DESCRIPTION_AT;
    return poreq_tax_line_coding(line_key_of(line).c_str(), header.nl_company, account, rounded, decimals) ? -1 : 0;
}

int poreq_ipi_lines(poreq_row& header, double* total, const poreq_x& ext) {
    // Changes the caller's header too, so later steps on it also see the rate 1.
    if (pellround(header.currency_rate, 6) == 0) header.currency_rate = 1;
    fkeys(fmsg("checking_lptaxes"));
    const dbi_handle lines(dbi_open(lines_path().c_str(), 1, 0, 1));
    if (!lines.ok()) return 0;
    // A return before the commit below leaves the rebuild uncommitted, erased lines included.
    dbi_transaction tx;
    const std::string number = number_of(header);
    const std::string default_code(std::string(syskey_get("POVATCODE", "00")).substr(0, 3));
    std::map<std::string, double> ipi;  // goods_vat_ind and VAT code
    std::vector<std::string> earlier;     // the tax lines of an earlier run
    // Kept apart from *total, which changes only after the commit. With a null total the sum
    // starts at 0 and is not handed back.
    double running = total ? *total : 0;
    char key[32];
    std::snprintf(key, sizeof key, "%s", number.c_str());
    // Only positions the handle: the bare number sorts before the number's first line, so the
    // status is not looked at and DBI_NEXT delivers that line.
    dbi_read(lines.get(), DBI_EQUAL, key, 1, 0, nullptr, 0);
    for (;;) {
        poreqd_row line{};
        if (dbi_read(lines.get(), DBI_NEXT, key, 1, 0, &line, sizeof line) < 0) break;
        if (std::strncmp(line.requisition_number, number.c_str(), POREQ_NUMBER_LEN) != 0) break;
        const std::string line_key = line_key_of(line);
        // Erasing waits until the walk is over, because a deletion moves the later lines down.
        if (line.goods_vat_ind[0] == 'V') {
            running -= line.net_unit_cost * line.quantity;
            earlier.push_back(line_key);
            continue;
        }
        if (line.line_type[0] == 'C') continue;
        poreqd_row row{};
        poreqd_x x{};
        if (!poreq_line_read(lines.get(), line_key.c_str(), row, &x)) {
            fkeys("");
            return 0;
        }
        std::string code(field_text(line.line_vat_code));
        if (rtrim(code).empty()) code = default_code;
        char entry[8];
        // Marker and code padded to 3 characters, so lines with one code meet in one entry: IPI of
        // 5 and 3 under code A add up to 8. A blank code joins the lines of the default code.
        std::snprintf(entry, sizeof entry, "%c%-3.3s", line.goods_vat_ind[0] ? line.goods_vat_ind[0] : ' ',
                      code.c_str());
        ipi[entry] += x.ipi_amount;
        // poreq_line_read used the same handle, so it is set back on this line before the next
        // DBI_NEXT.
        std::snprintf(key, sizeof key, "%s", line_key.c_str());
        dbi_read(lines.get(), DBI_EQUAL, key, 1, 0, nullptr, 0);
    }
    // From the last to the first, so that the lines moving down into the
    // gaps do not move the keys still to be erased.
    for (auto k = earlier.rbegin(); k != earlier.rend(); ++k) {
        if (!poreq_line_delete(lines.get(), k->c_str())) {
            fkeys("");
            return 0;
        }
    }
    // Asked for after the erasing, since the numbers have moved up by then.
    int last = poreq_line_next_number(lines.get(), number.c_str()) - 1;
    // The map is sorted, so the lines come out in the order of their codes whatever the order of
    // the goods lines. last grows only after a write, so a skipped code leaves no gap in the
    // numbers.
    for (const auto& [entry, amount] : ipi) {
        if (entry[0] != 'G') continue;
        poreqd_row line{};
        char account[17] = {};
        char service[22] = {};
        if (!poreq_tax_line_new(2, header, line, entry.c_str(), amount, last + 1, account, service, ext)) continue;
        if (!write_tax_line(lines.get(), line, '2')) {
            fkeys("");
            return 0;
        }
        ++last;
        running += amount;
    }
    fkeys("");
    if (tx.commit() < 0) return 0;
    if (total) *total = running;
    return -1;
}

int poreq_icms_line(poreq_row& header, const poreq_x& ext, int options) {
    (void)options;
    if (pellround(header.currency_rate, 6) == 0) header.currency_rate = 1;
    const dbi_handle lines(dbi_open(lines_path().c_str(), 1, 0, 1));
    if (!lines.ok()) return 0;
    const std::string number = number_of(header);
    double icms = 0;
    int last = 0;
    char key[32];
    std::snprintf(key, sizeof key, "%s", number.c_str());
    dbi_read(lines.get(), DBI_EQUAL, key, 1, 0, nullptr, 0);
    for (;;) {
        poreqd_row line{};
        if (dbi_read(lines.get(), DBI_NEXT, key, 1, 0, &line, sizeof line) < 0) break;
        if (std::strncmp(line.requisition_number, number.c_str(), POREQ_NUMBER_LEN) != 0) break;
        // Taken before the 'C' lines are skipped, so that they count for the numbering though not
        // for the ICMS.
        last = std::atoi(std::string(line.line_number, 4).c_str());
        if (line.line_type[0] == 'C') continue;
        poreqd_row row{};
        poreqd_x x{};
        const std::string line_key = line_key_of(line);
        if (poreq_line_read(lines.get(), line_key.c_str(), row, &x)) icms += x.icms_amount;
        std::snprintf(key, sizeof key, "%s", line_key.c_str());
        dbi_read(lines.get(), DBI_EQUAL, key, 1, 0, nullptr, 0);
    }
    cestate_row state{};
    char skey[16];
    std::snprintf(skey, sizeof skey, "%-2.2s", ext.delivery_state);
    // A state that is not on file leaves a cleared row, and with it an empty account and service.
    if (!FileRead(FILE_STATE, 1, 'D', 1, skey, 0, &state, 0) || errcode != 0) state = cestate_row{};
    char account[17] = {};
    char service[22] = {};
    field_set(account, field_text(state.icms_account));
    field_set(service, field_text(state.service));
    poreqd_row line{};
    // An ICMS of 0 or a service that is not on file is no failure: there is nothing to add, and
    // the requisition stays as it was.
    if (!poreq_tax_line_new(1, header, line, "", icms, last + 1, account, service, ext)) return -1;
    dbi_transaction tx;
    if (!write_tax_line(lines.get(), line, '1')) return 0;
    return tx.commit() < 0 ? 0 : -1;
}
