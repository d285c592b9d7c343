/*
 * Maps record types to catalogue files and row lengths, and sends the row calls through that map.
 * Outcomes are left in the global errcode, which is put back after follow-up work such as
 * unlocking, so the caller sees the status of the main operation. For a purchase line,
 * lp_line_tax_rates supplies the tax types and item rates, lp_taxed_amount the IPI, and
 * lp_tax_amount the ICMS. The last of these relies on values kept from its previous run so that a
 * repeated calculation does not reduce the gross twice. The code checks and browses work on a
 * table handle directly, without the map.
 */
#include "common/brazil_taxes/legal_paper.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/vat/vat.h"
#include "platform/base/globals.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/browse.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/services/using.h"

namespace {

struct lp_table {
    int type;
    int file;  // catalogue file number
    int length;
};

// The length sizes the scratch buffers and the clearing of the caller's row, so it must be that of
// the row struct stored in the file. A type absent from this table is refused by usable and has
// length 0.
constexpr lp_table lp_tables[] = {
    {LP_TAX_OP, 82, cetaxop_row::length},      {LP_PRODUCT, 88, stockl_row::length},
    {LP_PO_HEAD, 95, poheadl_row::length},     {LP_PO_LINE, 96, podetl_row::length},
    {LP_PO_INV_HEAD, 97, poinvhl_row::length}, {LP_PO_INV_LINE, 98, poinvdl_row::length},
    {LP_PO_CODING, 99, ponlcol_row::length},
};

constexpr int FILE_TAXOP = 82;
constexpr int FILE_STATE = 84;
constexpr int FILE_STOCK_LEGAL = 88;
constexpr int FILE_SERVICE_LEGAL = 94;

const lp_table* table_of(int type) {
    for (const auto& t : lp_tables)
        if (t.type == type) return &t;
    return nullptr;
}

// The handle slot of a selector: 0 -> 1, 1 -> 2, 2 -> 0.
int slot_of(int selector) { return selector == 0 ? 1 : selector == 1 ? 2 : 0; }

// The table of a type when legal papers are in use; null (with the pop-up
// for a type this service does not hold) otherwise.
const lp_table* usable(int type) {
    if (!using_legal_paper_doc()) return nullptr;
    const lp_table* t = table_of(type);
    if (!t) fpopmsg("unknown_rec_type", type);
    return t;
}

// Any mode other than next or previous falls back to 'D', the read by equal key.
char read_mode(int mode) { return mode == LP_READ_NEXT ? 'N' : mode == LP_READ_PREVIOUS ? 'P' : 'D'; }

// Zero-fills the whole buffer first, so a null key becomes an empty one; a key longer than 255
// characters is cut and stays terminated.
void copy_key(char (&out)[256], const char* key) {
    std::memset(out, 0, sizeof out);
    if (key) std::snprintf(out, sizeof out, "%s", key);
}

bool blank(const char* text) { return !text || _scomp(text, "") == 0; }

}  // namespace

int lp_record_length(int type) {
    const lp_table* t = table_of(type);
    return t ? t->length : 0;
}

int lp_record_read(int mode, int slot, const char* key, int lock, void* row, int type) {
    const lp_table* t = usable(type);
    if (!t) return 0;
    // The caller's row must have room for lp_record_length(type) bytes. It is cleared before the
    // read, so data from an earlier row does not linger in it.
    std::memset(row, 0, t->length);
    char k[256];
    copy_key(k, key);
    FileRead(t->file, slot_of(slot), read_mode(mode), 1, k, lock ? 1 : 0, row, 0);
    return errcode == 0 ? -1 : 0;
}

int lp_record_write(int mode, int slot, const void* row, int type) {
    if (mode != LP_WRITE_ADD && mode != LP_WRITE_REWRITE) return 0;
    const lp_table* t = usable(type);
    if (!t) return 0;
    const int s = slot_of(slot);
    if (mode == LP_WRITE_ADD) {
        FileWrite(t->file, s, row, 0);
        return errcode >= 0 ? -1 : 0;
    }
    // The key is the row's first column: read it with lock, then rewrite.
    char k[256];
    std::memset(k, 0, sizeof k);
    // Copies the start of the row, at most 255 bytes, which leaves the last byte of k zero as a
    // terminator.
    std::memcpy(k, row, static_cast<size_t>(t->length) < sizeof k - 1 ? t->length : sizeof k - 1);
    // The stored row is read into a scratch buffer because the read serves only to find and lock
    // it; reading into row would overwrite the new values about to be written.
    std::string current(t->length, '\0');
    if (!FileRead(t->file, s, 'D', 1, k, 1, current.data(), 0)) return 0;
    FileRewrite(t->file, s, row);
    // FileOpen and dbi_unlock may change errcode, so the status of the rewrite is held here and
    // put back after the unlock. The unlock runs whether or not the rewrite succeeded.
    const int status = errcode;
    const int h = FileOpen(t->file, s);
    if (h >= 0) dbi_unlock(h, 0);
    errcode = status;
    return status >= 0 ? -1 : 0;
}

int lp_record_erase(int slot, const char* key, int type) {
    const lp_table* t = usable(type);
    if (!t) return 0;
    const int s = slot_of(slot);
    // With a key, the row is first read with lock to make it the current one of the slot, and a
    // missing row ends the call. With a blank key the erase acts on the slot's current row, so the
    // caller must have read it through the same selector.
    if (!blank(key)) {
        char k[256];
        copy_key(k, key);
        std::string current(t->length, '\0');
        if (!FileRead(t->file, s, 'D', 1, k, 1, current.data(), 0)) return 0;
    }
    FileErase(t->file, s);
    const int status = errcode;
    if (type == LP_PRODUCT) {
        FileClosex(t->file, s);
        errcode = status;
    }
    return status >= 0 ? -1 : 0;
}

int lp_record_unlock(int slot, int type) {
    // Saved before usable is called, so neither its pop-up nor the unlock disturbs the status the
    // caller is still to examine.
    const int saved = errcode;
    if (const lp_table* t = usable(type)) {
        const int h = FileOpen(t->file, slot_of(slot));
        if (h >= 0) dbi_unlock(h, 0);
    }
    errcode = saved;
    return 0;
}

namespace {

// Reads through slot 1 by equal key without a lock. Both the result and errcode must report
// success, so a read that returns a row with a non-zero status counts as not found.
bool read_row(int file, const char* key, void* row) {
    char k[256];
    copy_key(k, key);
    return FileRead(file, 1, 'D', 1, k, 0, row, 0) && errcode == 0;
}

char tax_type_of(const cetaxop_row& op) { return op.tax_type[0]; }

bool is_tax_type(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int lp_line_tax_rates(const char* icms_op, const char* ipi_op, char* block, cestate_row* state, lp_item_rates* item,
                      const char* state_code, char line_type, const char* warehouse, const char* product) {
    // The block is blank-filled and has no terminator, so it must be handled as LP_TAX_BLOCK bytes
    // and not as a string. The tax types are written into it only at the very end; after a failure
    // it is still all blanks.
    std::memset(block, ' ', LP_TAX_BLOCK);
    *state = cestate_row{};
    *item = lp_item_rates{};
    char key[64];

    // The operations must each govern their own tax.
    cetaxop_row icms{}, ipi{};
    // Keys are padded and cut to the exact column width: "12" becomes "12" and two blanks, "12345"
    // becomes "1234".
    std::snprintf(key, sizeof key, "%-4.4s", icms_op ? icms_op : "");
    // The kind on the operation's row must be 'C' for the ICMS operation and 'I' for the IPI one,
    // so swapping two existing codes is refused as well.
    const bool icms_ok = read_row(FILE_TAXOP, key, &icms) && icms.tax_kind[0] == 'C';
    std::snprintf(key, sizeof key, "%-4.4s", ipi_op ? ipi_op : "");
    const bool ipi_ok = read_row(FILE_TAXOP, key, &ipi) && ipi.tax_kind[0] == 'I';
    if (!icms_ok || !ipi_ok) {
        fpopmsg("invalid_tax_det", icms_op ? icms_op : "", ipi_op ? ipi_op : "");
        return 0;
    }

    std::snprintf(key, sizeof key, "%-2.2s", state_code ? state_code : "");
    if (!read_row(FILE_STATE, key, state)) {
        *state = cestate_row{};
        fpopmsg("missing_state", state_code ? state_code : "");
        return 0;
    }

    if (line_type == 'S') {
        poservl_row s{};
        std::snprintf(key, sizeof key, "%-21.21s", product ? product : "");
        // A service without a row is not an error: item keeps its zero rates and the line goes on.
        if (read_row(FILE_SERVICE_LEGAL, key, &s)) *item = {s.icms_rate, s.icms_red_rate};
    } else {
        stockl_row s{};
        // The two columns form one 22-character key: warehouse "1" and product "AB" give "1", a
        // blank, "AB" and 18 blanks. Without the padding the product would start at the wrong
        // position.
        std::snprintf(key, sizeof key, "%-2.2s%-20.20s", warehouse ? warehouse : "", product ? product : "");
        if (!read_row(FILE_STOCK_LEGAL, key, &s)) {
            fpopmsg("no_stock_lp", product ? product : "", warehouse ? warehouse : "");
            return 0;
        }
        *item = {s.icms_rate, s.icms_red_rate};
    }

    // This test comes after the reads, so when it fails state and item are already filled although
    // the result is 0.
    if (!is_tax_type(tax_type_of(ipi)) || !is_tax_type(tax_type_of(icms))) {
        fpopmsg("invalid_tax_det", icms_op, ipi_op);
        return 0;
    }
    block[LP_IPI_TYPE_AT] = tax_type_of(ipi);
    block[LP_ICMS_TYPE_AT] = tax_type_of(icms);
    return -1;
}

double lp_taxed_amount(int decimals, double base, const char* code, double* rate, const char* tax_type) {
    static double last = 0;
    *rate = 0;
    if (!tax_type || tax_type[0] != '1') return last = 0;
    double r = 0;
    // The VAT lookup may set errcode; it is restored so that a missing code, which simply means
    // rate 0, is not seen by the caller as a failure.
    const int saved = errcode;
    if (!vat_rate(code, &r, VAT_CHECK_SILENT)) r = 0;
    errcode = saved;
    *rate = r;
    // For example, a base of 200 at rate 10 with 2 decimals gives 20.00.
    return last = pellround(base * r / 100, decimals);
}

int lp_tax_amount(const char* tax_type, double rate, double red_rate, double* tax, double* reduction, double base,
                  double added, const char* added_flag, double* gross, const char* warehouse, const char* product,
                  double reference, double* kept_gross, char* kept_warehouse, char* kept_product,
                  double* kept_reference, int decimals) {
    const char type = tax_type ? tax_type[0] : ' ';
    *tax = 0;
    if (type != '1' && type != '4') {
        *reduction = 0;
        return -1;
    }
    // The raised base serves both the tax and the reduction below. With base 1000, added 50 and
    // flag "Y", a rate of 18 gives a tax of 189.
    if (added_flag && (added_flag[0] == 'Y' || added_flag[0] == 'y')) base += added;
    if (pellround(rate, 6) != 0) *tax = pellround(rate / 100 * base, decimals);
    // On this path gross and the kept values are left as they are.
    if (type != '4' || pellround(red_rate, 6) == 0) {
        *reduction = 0;
        return -1;
    }
    // Compared before anything is overwritten, since the test needs the gross as passed in and the
    // old reduction is still needed for the add-back.
    const bool same = lp_kept_matches(*gross, reference, warehouse, product, *kept_gross, *kept_reference,
                                      kept_warehouse, kept_product, decimals);
    // Makes a repeat give the same result. With base 1000 and a reduction rate of 10, gross goes
    // from 1000 to 900 and 900 is kept. Called again with gross 900, it matches, returns to 1000
    // and is lowered to 900 once more; without this step it would drop to 800.
    if (same) *gross += *reduction;
    *reduction = pellround(base * red_rate / 100, decimals);
    *gross -= *reduction;
    *kept_gross = *gross;
    *kept_reference = reference;
    char wh[4], prod[22];
    std::snprintf(wh, sizeof wh, "%-3.3s", warehouse ? warehouse : "");
    std::snprintf(prod, sizeof prod, "%-21.21s", product ? product : "");
    // The kept fields are fixed-width and get no terminator, so they are compared by length, as
    // lp_kept_matches does.
    std::memcpy(kept_warehouse, wh, 3);
    std::memcpy(kept_product, prod, 21);
    return -1;
}

bool lp_kept_matches(double gross, double reference, const char* warehouse, const char* product, double kept_gross,
                     double kept_reference, const char* kept_warehouse, const char* kept_product, int decimals) {
    char wh[4], prod[22];
    std::snprintf(wh, sizeof wh, "%-3.3s", warehouse ? warehouse : "");
    std::snprintf(prod, sizeof prod, "%-21.21s", product ? product : "");
    // Amounts are rounded before comparing, so tiny differences from dividing and multiplying a
    // price do not make an unchanged line look new.
    return pellround(gross, decimals) == pellround(kept_gross, decimals) &&
           pellround(reference, decimals) == pellround(kept_reference, decimals) &&
           std::memcmp(wh, kept_warehouse, 3) == 0 && std::memcmp(prod, kept_product, 21) == 0;
}

namespace {

constexpr int FILE_OPCODE = 83;

// A negative handle means the caller has none open, and the table is then opened through the
// catalogue in slot 1.
int handle_of(int handle, int file) { return handle >= 0 ? handle : FileOpen(file, 1); }

// The row of code by key keyno of the table; -1 when found.
int lp_code_check(int handle, int file, int keyno, const char* code, int width, int show, const char* message) {
    const int h = handle_of(handle, file);
    char key[32];
    std::snprintf(key, sizeof key, "%-*.*s", width, width, code ? code : "");
    char row[256];
    // The row is read only to prove that the code exists; its contents are dropped. A table that
    // cannot be opened is reported in the same way as an unknown code.
    if (h < 0 || ARead(h, DBI_EQUAL, key, keyno, 0, row, static_cast<int>(sizeof row)) < 0) {
        if (show) fpopmsg(message, rtrim(code ? code : ""));
        return 0;
    }
    return -1;
}

}  // namespace

int lp_tax_op_check(int handle, const char* code, int show) {
    return lp_code_check(handle, FILE_TAXOP, 1, code, 4, show, "invalid_tax_op_code");
}

int lp_use_code_check(int handle, const char* code, int show) {
    return lp_code_check(handle, FILE_OPCODE, 2, code, 2, show, "invalid_use_code");
}

int lp_tax_op_browse(int handle, char* code, int) {
    const int h = handle_of(handle, FILE_TAXOP);
    if (h < 0) return 0;
    cetaxop_row row{};
    char key[8];
    std::snprintf(key, sizeof key, "%-4.4s", code ? code : "");
    BrTitle(fmsg("tax_op_codes"));
    // The columns point into row, which browse is also given as its buffer, so row must outlive
    // the call and holds the chosen record when browse returns.
    BrFormat(1, fmsg("tax_op_code"), BR_TEXT, 4, 0, row.tax_op);
    BrFormat(2, fmsg("lp_description"), BR_TEXT, 30, 0, row.description);
    BrFormat(3, fmsg("tax_kind"), BR_TEXT, 1, 0, row.tax_kind);
    BrFormat(4, fmsg("tax_type"), BR_TEXT, 1, 0, row.tax_type);
    if (browse(4, h, key, 4, 1, &row, static_cast<int>(sizeof row)) != 9) return 0;
    field_set(code, 4, rtrim(field_text(row.tax_op)));
    return -1;
}

int lp_use_code_browse(int handle, char* code, int) {
    const int h = handle_of(handle, FILE_OPCODE);
    if (h < 0) return 0;
    ceopcod_row row{};
    char key[8];
    std::snprintf(key, sizeof key, "%-2.2s", code ? code : "");
    BrTitle(fmsg("ce_use_codes"));
    BrFormat(1, fmsg("use_code"), BR_TEXT, 2, 0, row.use_code);
    BrFormat(2, fmsg("lp_description"), BR_TEXT, 40, 0, row.description);
    // Any result other than 9 leaves the caller's code untouched.
    if (browse(2, h, key, 2, 2, &row, static_cast<int>(sizeof row)) != 9) return 0;
    field_set(code, 3, rtrim(field_text(row.use_code)));
    return -1;
}
