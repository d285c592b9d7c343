/*
 * Rebuilds the tax lines of a purchase order. One pass over the order's lines erases the ICMS and
 * IPI lines already there and sums the taxes held in the legal-paper rows of the lines that stay;
 * new lines are then written from those sums, numbered after the highest line kept. Building a tax
 * line finds its service, fills the row and codes its amount to a nominal account, while the
 * caller writes the row and its legal-paper records. Only IPI lines move the order totals, both
 * when erased and when added. Conversion to base currency follows one rule throughout a rebuild,
 * so a line's base cost and its share of the base total agree.
 */
#include "common/purchasing/po_tax_lines/po_tax_lines.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/vat/vat.h"
#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "common/tax/brazil_taxes/po_taxes.h"
#include "platform/base/env.h"
#include "platform/base/globals.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/lists/linked_list.h"
#include "records/services/using.h"
#include "tables/vat.h"

namespace {

constexpr int FILE_STATE = 84;  // cestate.m
// Bytes read of a service row. The last field taken from it ends at 98 + 42 = 140, well inside
// this length.
constexpr int SERVICE_ROW = 293;
// Where the service row keeps what a tax line copies.
constexpr int SERVICE_DESCRIPTION_AT = 22;
constexpr int SERVICE_UNIT_AT = 86;
constexpr int SERVICE_LONG_DESCRIPTION_AT = 98;

// An entry of the IPI totals: marker and code (4), NUL, the total.
#pragma pack(push, 1)
struct ipi_total {
    char key[5];
    double total;
};
#pragma pack(pop)
// Packing puts the total right behind the five key bytes, 5 + 8 = 13; with the usual alignment of
// a double the entry would take 16.
static_assert(sizeof(ipi_total) == 13);

std::string line_key_of(const podet_row& line) {
    return std::string(line.order_no, sizeof line.order_no) + std::string(line.order_line_no, sizeof line.order_line_no);
}

// Cuts as well as fills: width 5 turns "42" into "42   " and "1234567" into "12345". The width
// must stay below 64, the size of the buffer.
std::string padded(const std::string& text, int width) {
    char out[64];
    std::snprintf(out, sizeof out, "%-*.*s", width, width, text.c_str());
    return out;
}

// The order's conversion into base currency for this run: the rate
// record when one is set up, else the header's exchange rate.
struct base_conversion {
    const pohead_row* header;
    rate_record* rates;
    int decimals;
    // A rate record wins. Without one, under using_da0659() the amount counts as base currency
    // already, and otherwise the header's rate converts it.
    double of(double amount) const {
        if (rates) return curr_apply_rate(amount, rates, -1);
        if (using_da0659()) return amount;
        return lp_po_base_amount(amount, header, decimals, nullptr);
    }
};

// A blank currency code counts as base currency, so such an order never asks for a rate record.
bool order_in_base_currency(const pohead_row* header) {
    const std::string code(trim(field_text(header->currency_code)));
    return code.empty() || code == syskey_value("BASECURR");
}

// Erases a line with its legal-paper row and nominal coding.
bool erase_line(int line_handle, const std::string& key) {
    char k[256] = {};
    std::snprintf(k, sizeof k, "%s", key.c_str());
    podet_row row{};
    if (ARead(line_handle, DBI_EQUAL, k, 1, 1, &row, sizeof row) < 0 || AErase(line_handle) < 0) return false;
    lp_record_erase(1, padded(key, 15).c_str(), LP_PO_LINE);
    return lp_coding_delete('O', key.c_str()) != 0;
}

// Kind is '1' for an ICMS line and '2' for an IPI line. The legal-paper row has to be written
// before lp_nl_coding_lp_write, which reads it back and does nothing when it is absent. The result
// tells only whether the order line itself was written.
bool add_line(int line_handle, const podet_row& line, char kind) {
    if (AWrite(line_handle, &line, sizeof line, 0) < 0) return false;
    podetl_row lp{};
    const std::string key = line_key_of(line);
    std::snprintf(lp.line_key, sizeof lp.line_key, "%-15.15s", key.c_str());
    lp.line_kind[0] = kind;
    lp_record_write(LP_WRITE_ADD, 1, &lp, LP_PO_LINE);
    lp_nl_coding_lp_write(key.c_str(), 1);
    return true;
}

// Adds ipi to the sum for this marker and code, starting a new entry at the first use. Marker 'G'
// with code "1" gives the key "G1  "; an empty code is counted under default_code, so both share
// one tax line.
void add_ipi(ll_list& totals, char marker, const char* code, const char* default_code, double ipi) {
    ipi_total entry{};
    const char* c = _scomp(code, "") == 0 ? default_code : code;
    std::snprintf(entry.key, sizeof entry.key, "%c%-3.3s", marker ? marker : ' ', c ? c : "");
    ipi_total found{};
    if (ll_read(&totals, 'D', 0, entry.key, &found)) {
        found.total += ipi;
        ll_rewrite(&totals, &found);
    } else {
        entry.total = ipi;
        ll_write(&totals, &entry);
    }
}

}  // namespace

// Lays the header's leading characters over the account up to its first '-': header "12" and
// account "00-4000" give "12-4000", and "123" gives the same. A blank or the end of either text
// stops it earlier. With NECONLY on, or no header account, the account stays as given. out needs
// 17 bytes; its last one remains the NUL.
void lp_po_coding_account(const char* header_account, const char* account, char* out) {
    std::memset(out, 0, 17);
    std::snprintf(out, 17, "%s", account ? account : "");
    if (env_on("NECONLY") || !header_account) return;
    for (int i = 0; i < 16; ++i) {
        if (header_account[i] == '\0' || header_account[i] == ' ') break;
        if (out[i] == '\0' || out[i] == '-') break;
        out[i] = header_account[i];
    }
}

int lp_po_tax_line_coding(const podet_row* line, const char* header_account, const char* account, double amount,
                          double base_amount, int decimals) {
    char coded[17];
    lp_po_coding_account(header_account, account, coded);
    // The caller has converted the amount already: the coding takes that
    // conversion for this record and the one in use is put back after.
    const double rate_in_use = ponl_rate();
    // The rate is transaction amount over base amount, both rounded first: 150.00 against 100.00
    // gives 1.5. A base that rounds to 0 takes rate 1 instead of dividing by it.
    const double rounded_base = pellround(base_amount, decimals);
    ponl_set_rate(rounded_base != 0 ? pellround(amount, decimals) / rounded_base : 1);
    // A tax line carries no non-recoverable VAT.
    const int written = ponl_code_add('O', line_key_of(*line).c_str(), nullptr, coded, amount, 0, decimals);
    ponl_set_rate(rate_in_use);
    return written;
}

// Adds the coding row that goes with a line's legal-paper row, for an order line ('O') or an
// invoice line ('I'). An ICMS line is marked taxed with amount 0; other lines are marked "n" and
// carry their ICMS value. Returns 0 when the legal-paper row is not there.
int lp_nl_coding_lp_write(const char* line_key, int from_order) {
    char key[32];
    std::snprintf(key, sizeof key, "%-15.15s", line_key);
    ponlcol_row row{};
    std::snprintf(row.coding_key, sizeof row.coding_key, "%c%-22.22s000000", from_order ? 'O' : 'I', line_key);
    if (from_order) {
        podetl_row lp{};
        if (!lp_record_read(LP_READ_EQUAL, 1, key, 0, &lp, LP_PO_LINE)) return 0;
        const bool icms_line = lp.line_kind[0] == '1';
        field_set(row.taxed, icms_line ? "y" : "n");
        row.amount = icms_line ? 0 : lp.icms_value;
    } else {
        poinvdl_row lp{};
        // Invoice line keys are 22 characters long, against 15 for order lines, so the key is made
        // again.
        std::snprintf(key, sizeof key, "%-22.22s", line_key);
        if (!lp_record_read(LP_READ_EQUAL, 1, key, 0, &lp, LP_PO_INV_LINE)) return 0;
        const bool icms_line = lp.line_kind[0] == '1';
        field_set(row.taxed, icms_line ? "y" : "n");
        row.amount = icms_line ? 0 : lp.icms_value;
    }
    return lp_record_write(LP_WRITE_ADD, 1, &row, LP_PO_CODING);
}

int lp_coding_delete(char letter, const char* line_key) {
    return ponl_codes_delete(line_key, letter, nullptr);
}

// For IPI both buffers are outputs, filled from the VAT code or emptied when the code is empty or
// unknown; service_code needs 22 bytes and account 17. For other kinds they are left alone, so the
// caller must fill them beforehand, as the rebuild does for ICMS.
void lp_tax_line_service(int kind, const char* ipi_code, char* account, char* service_code) {
    if (kind != LP_TAX_IPI) return;
    cevat_row vat{};
    const int saved = errcode;
    const bool found = vat_code_check(ipi_code, &vat, VAT_CHECK_SILENT, 1, using_da0370() ? "P " : "", nullptr) &&
                       _scomp(ipi_code, "") != 0;
    // The lookup may leave its own status in errcode; callers keep the one they had.
    errcode = saved;
    std::snprintf(service_code, 22, "%s", found ? std::string(field_text(vat.tax_service)).c_str() : "");
    std::snprintf(account, 17, "%s", found ? std::string(field_text(vat.nominal_account)).c_str() : "");
}

// The buffer row must hold SERVICE_ROW bytes. A service that can't be read is reported to the user
// here, so callers need not do it again.
bool lp_tax_line_service_read(int service_handle, const char* service_code, char* row) {
    char skey[256] = {};
    std::snprintf(skey, sizeof skey, "%-21.21s", service_code);
    if (ARead(service_handle, DBI_EQUAL, skey, 1, 0, row, SERVICE_ROW) < 0) {
        fpopmsg("missing_service", std::string(trim(service_code)));
        return false;
    }
    return true;
}

int lp_po_tax_line_build(int kind, int service_handle, const pohead_row* header, podet_row* line_out, const char* key,
                         double amount, int decimals, int line_number, char* account, char* service_code,
                         rate_record* rates) {
    // Tested before the service is looked up, so an order without this tax shows no
    // "missing_service" pop-up even when no service is set up for it.
    if (pellround(amount, 9) == 0) return 0;
    const char* ipi_code = key && key[0] ? key + 1 : "";
    lp_tax_line_service(kind, ipi_code, account, service_code);
    char service[SERVICE_ROW] = {};
    if (!lp_tax_line_service_read(service_handle, service_code, service)) return 0;

    *line_out = podet_row{};
    char lkey[32];
    std::snprintf(lkey, sizeof lkey, "%-10.10s%4d", std::string(field_text(header->order_no)).c_str(), line_number);
    std::memcpy(line_out->order_no, lkey, sizeof line_out->order_no);
    std::memcpy(line_out->order_line_no, lkey + 10, sizeof line_out->order_line_no);
    field_set(line_out->line_type, "S");
    field_set(line_out->warehouse, "  ");
    field_set(line_out->product, service_code);
    field_set(line_out->description, field_text(service + SERVICE_DESCRIPTION_AT, 22));
    field_set(line_out->unit_code, field_text(service + SERVICE_UNIT_AT, 12));
    field_set(line_out->long_description, field_text(service + SERVICE_LONG_DESCRIPTION_AT, 42));
    // Quantity and factors of 1 make the unit price equal the whole tax, so a later rebuild takes
    // out the same amount as quantity times price.
    line_out->qty_ordered = line_out->orig_qty = line_out->tran_orig_orderq = line_out->tran_order_qty = 1;
    field_set(line_out->unit_operand, "*");
    line_out->unit_factor = 1;
    field_set(line_out->pricing_unit_op, "*");
    line_out->pricing_unit_fact = 1;
    line_out->tran_exp_fcost = line_out->foreign_exp_cost = amount;
    line_out->list_cost_stock_u = line_out->list_cost_tran_u = line_out->list_cost_price_u = amount;
    line_out->cost_price_u = amount;
    const double base = base_conversion{header, rates, decimals}.of(amount);
    line_out->tran_exp_cost = line_out->local_expect_cost = base;
    field_set(line_out->grn_required, "N");
    field_set(line_out->log_inv_by_qty, "N");
    field_set(line_out->new_rec_this_run, "Y");
    if (kind == LP_TAX_IPI) field_set(line_out->new_vat_code, ipi_code);
    // This mark is how a later rebuild knows an IPI line. ICMS lines carry it too and are told
    // apart by kind '1' in their legal-paper row.
    field_set(line_out->goods_vat_ind, "V");

    lp_po_tax_line_coding(line_out, header->nl_company, account, amount, base, decimals);
    return -1;
}

int lp_po_tax_lines_rebuild(pohead_row* header, const char* supplier, int line_handle, int decimals,
                            int service_handle, const char* default_code, double* base_total, double* order_total) {
    fkeys(fmsg("checking_lptaxes"));
    // Changes the caller's header: a rate that is 0 at six decimals becomes 1 before anything is
    // converted.
    if (pellround(header->exchange_rate, 6) == 0) header->exchange_rate = 1;
    rate_record rates{};
    const bool converting =
        using_da0659() && !order_in_base_currency(header) && lp_po_rates_setup(header, supplier, &rates);
    const base_conversion to_base{header, converting ? &rates : nullptr, decimals};

    ll_list totals{};
    // Entries are found by their first four bytes, marker and code together, so one code under two
    // markers keeps two sums.
    totals.data_size = sizeof(ipi_total);
    totals.dup_mode = 'U';
    totals.key_count = 1;
    totals.key_offset[0] = 0;
    totals.key_length[0] = 4;
    ll_create(&totals);
    double icms_total = 0;
    int last_line = 0;
    bool ok = true;

    const std::string order(field_text(header->order_no));
    const std::string order10 = padded(order, 10);
    char key[256] = {};
    std::snprintf(key, sizeof key, "%s", order10.c_str());
    // Sets the place in front of the order's first line. Line keys are longer than the bare order
    // number, so the result does not matter.
    ARead(line_handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
    for (;;) {
        podet_row line{};
        if (ARead(line_handle, DBI_NEXT, key, 1, 0, &line, sizeof line) < 0) break;
        if (std::memcmp(line.order_no, order10.data(), 10) != 0) break;
        const std::string line_key = line_key_of(line);
        podetl_row lp{};
        lp_record_read(LP_READ_EQUAL, 1, padded(line_key, 15).c_str(), 0, &lp, LP_PO_LINE);
        const bool icms_line = lp.line_kind[0] == '1';
        // ICMS lines are excluded first because they bear 'V' as well; their value was never in
        // the totals and must not be taken out.
        const bool ipi_line = !icms_line && line.goods_vat_ind[0] == 'V';
        if (icms_line || ipi_line) {
            if (ipi_line) {
                const double value = line.tran_order_qty * line.tran_exp_fcost;
                *order_total -= value;
                *base_total -= to_base.of(value);
            }
            if (!erase_line(line_handle, line_key)) ok = false;
            // The erase moved the handle, so the place is set at the erased key again and the next
            // read goes on with the line after it.
            std::snprintf(key, sizeof key, "%s", line_key.c_str());
            ARead(line_handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
            continue;
        }
        const int number = std::atoi(std::string(line.order_line_no, sizeof line.order_line_no).c_str());
        if (number > last_line) last_line = number;
        // Lines of type 'C' hold their number but add nothing to the taxes.
        if (line.line_type[0] == 'C') continue;
        add_ipi(totals, line.goods_vat_ind[0], line.new_vat_code, default_code, lp.ipi_value);
        icms_total += lp.icms_value;
    }

    // Only goods lines ('G') make IPI lines; entries of other markers are
    // passed over, wherever they sort.
    ipi_total entry{};
    for (int found = ll_read(&totals, 'F', 0, nullptr, &entry); found;
         found = ll_read(&totals, 'N', 0, nullptr, &entry)) {
        if (entry.key[0] != 'G') continue;
        podet_row line{};
        // A line that is not built, for a zero sum or a missing service, is passed over without
        // failing the rebuild and without using up a number.
        char account[17] = {}, service[22] = {};
        if (!lp_po_tax_line_build(LP_TAX_IPI, service_handle, header, &line, entry.key, entry.total, decimals,
                                  last_line + 1, account, service, converting ? &rates : nullptr))
            continue;
        if (!add_line(line_handle, line, '2')) {
            ok = false;
            continue;
        }
        ++last_line;
        *order_total += entry.total;
        *base_total += to_base.of(entry.total);
    }

    poheadl_row head{};
    lp_record_read(LP_READ_EQUAL, 1, order10.c_str(), 0, &head, LP_PO_HEAD);
    cestate_row state{};
    char skey[256] = {};
    std::snprintf(skey, sizeof skey, "%-2.2s", head.del_state);
    // The ICMS account and service come from the state in the order's legal-paper header. When
    // that state can't be read, both are left empty.
    if (!FileRead(FILE_STATE, 1, 'D', 1, skey, 0, &state, 0) || errcode != 0) state = cestate_row{};
    char account[17] = {}, service[22] = {};
    field_set(account, field_text(state.icms_account));
    field_set(service, field_text(state.service));
    podet_row icms{};
    // The ICMS line takes the number after the last IPI line and, unlike those, leaves both order
    // totals unchanged.
    if (lp_po_tax_line_build(LP_TAX_ICMS, service_handle, header, &icms, "", icms_total, decimals, last_line + 1,
                             account, service, converting ? &rates : nullptr) &&
        !add_line(line_handle, icms, '1'))
        ok = false;

    ll_destroy(&totals);
    fkeys("");
    // 0 means that some line could not be erased or written; the rest of the rebuild has still
    // been carried out.
    return ok ? -1 : 0;
}
