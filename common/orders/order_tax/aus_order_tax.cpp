// The Australian sales tax of orders: the header's registration and the
// lines' taxable values in their side rows, the header's checks, a line's
// taxable value and tax, and the analysis row of an invoiced line.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/sales_analysis/sales_analysis.h"
#include "common/orders/line_values/line_values.h"
#include "common/stock/units/units.h"
#include "common/orders/order_tax/aus_order_tax.h"
#include "common/tax/australian_tax/side_rows.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/company_forgets.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/narrative_codes.h"
#include "tables/australian_tax.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

constexpr int FILE_SYSDIR = 0;
constexpr int FILE_STOCK = 8;
constexpr int FILE_OPHDAUS = 570;
constexpr int FILE_OPDTAUS = 571;
// The slot is the same for read_row and FileOpen, so the handle fetched after a locking read is
// the one whose current row ARewrite, AErase and dbi_unlock then act on.
constexpr int SLOT = 2;

// One side row kept for its last key: the row's value travels in Row.
template <class Row>
struct side_cache {
    // Longer than both key texts built below (11 and 14 characters), so a key is stored whole and
    // strcmp compares all of it. Those texts are padded to their width even for a blank number, so
    // the first call of a run never matches this empty key.
    char key[24] = {};
    bool loaded = false;  // the value is the key's (read, or set since the key was taken)
    bool exists = false;  // the row was found at the last read
    bool failed = false;  // the last write, rewrite or erase failed
    Row row{};
};

// The modes of a side row, shared by the header and line accessors: the
// key written into row by set_key, the value moved by copy_value.
template <class Row, class SetKey, class CopyValue>
void side_mode(int file, side_cache<Row>& c, const char* key, int mode, SetKey set_key, CopyValue copy_value) {
    // The old value is copied out before the cache is emptied for a new key, because an add under
    // that key may still need it. Example: with A100 cached as REG-123, AUS_ADD for A200 clears
    // the cache, finds carried true and writes REG-123 into the row of A200.
    const bool new_key = std::strcmp(c.key, key) != 0;
    const Row kept = c.row;
    const bool carried = c.loaded;
    if (new_key) {
        std::snprintf(c.key, sizeof c.key, "%s", key);
        c.loaded = false;
        c.exists = false;
        c.row = Row{};
    }
    switch (mode) {
        case AUS_GET:
            if (!c.loaded) {
                Row found{};
                const int st = aus_side::read_row(file, SLOT, c.key, 0, &found);
                // A missing row counts as loaded, with a blank value, so it is not looked up again
                // on the next get. After another failure loaded stays false: the caller sees the
                // blank row and the next get tries the table again.
                if (st >= 0 || st == MISSING) {
                    c.exists = st >= 0;
                    c.row = c.exists ? found : Row{};
                    c.loaded = true;
                }
            }
            break;
        case AUS_ADD:
        case AUS_SAVE:
        case AUS_DELETE: {
            c.failed = false;
            // The value to keep: the one set since the key was taken, or for
            // an add under a new key the last key's value.
            const bool have_value = new_key ? (mode == AUS_ADD && carried) : c.loaded;
            // The row is read afresh under a lock even when its value is cached, since another
            // process may have added, changed or erased it since. The result decides between
            // rewriting and appending.
            Row found{};
            const int st = aus_side::read_row(file, SLOT, c.key, 1, &found);
            // A row that could not be read, for instance one still held elsewhere, must not pass
            // for a missing one: the code below would append a second row with the same key. The
            // cached value is left as it is, so a later save can try again.
            if (st < 0 && st != MISSING) {
                c.failed = true;
                break;
            }
            c.exists = st >= 0;
            const int h = FileOpen(file, SLOT);
            if (mode == AUS_DELETE) {
                if (c.exists) c.failed = AErase(h) < 0;
                c.exists = false;
                c.row = Row{};
                // After a delete the blank value counts as known, so a get under the same key
                // answers blank without reading.
                c.loaded = true;
                break;
            }
            // An add under the key already cached leaves an existing row alone; just the lock is
            // released. The cache keeps a value set earlier even though the table holds another.
            // Under a new key the add goes on and rewrites the existing row.
            if (mode == AUS_ADD && c.exists && !new_key) {
                const errcode_kept keep;
                dbi_unlock(h, 0);
                break;
            }
            // Starts from the stored row and replaces the value and key, so the other fields of an
            // existing row survive the rewrite. With no value to keep, as in a save under a new
            // key, the existing row goes back unchanged and a missing one is written blank.
            Row out = c.exists ? found : Row{};
            if (have_value) copy_value(out, new_key ? kept : c.row);
            set_key(out, c.key);
            c.failed = (c.exists ? ARewrite(h, &out, sizeof out, 0) : AWrite(h, &out, sizeof out, 0)) < 0;
            // The unlock is a table call of its own and may change errcode, so the status of the
            // write is put back for the caller.
            const int status = errcode;
            dbi_unlock(h, 0);
            errcode = status;
            if (!c.failed) {
                c.row = out;
                c.exists = true;
                c.loaded = true;
            }
            break;
        }
        default:
            break;
    }
}

// The side rows last read or written, the header copy and whether this
// run has written an analysis row yet: all of the company open, so a
// company opened anew starts without them, as a program starts.
side_cache<ophdaus_row>& head_cache() {
    // Built at the first call, so it can be used whatever the order in which the program's static
    // objects are set up.
    static side_cache<ophdaus_row> c;
    return c;
}

side_cache<opdtaus_row>& line_cache() {
    static side_cache<opdtaus_row> c;
    return c;
}

ophead_row& header_copy() {
    static ophead_row copy{};
    return copy;
}

bool& analysis_written() {
    static bool written = false;
    return written;
}

// The comma expression registers the callback while statics are initialised and then yields true;
// the variable exists just to make that happen. State kept between calls and tied to a company
// must be reset here too, or it would carry over into the next one.
[[maybe_unused]] const bool side_rows_forgotten_on_open = (db_on_company_open("australian order tax rows", [] {
                                                               head_cache() = side_cache<ophdaus_row>{};
                                                               line_cache() = side_cache<opdtaus_row>{};
                                                               header_copy() = ophead_row{};
                                                               analysis_written() = false;
                                                           }),
                                                           true);

// A null header reads as blank, that is, as a sale without a type. The tax type below is a view
// into the header's own bytes and changes with them.
char sale_type(const ophead_row* h) { return h ? h->cust_code2[0] : ' '; }
std::string_view tax_type(const ophead_row* h) { return h ? rtrim(field_text(h->customer_code)) : std::string_view(); }

// The line's own number of decimals when it holds a digit, so '2' gives 2; a blank or other
// character gives the caller's fallback.
int line_decimals(const opdet_row* line, int fallback) {
    const char d = line->stock_qty_decs[0];
    return std::isdigit(static_cast<unsigned char>(d)) ? d - '0' : fallback;
}

// The tax basis of the line: kind 'S', 'C', 'W' or ' ' (none) and its
// percentage; the stock row in *stock when it was read.
aus_tax_basis line_basis(const ophead_row* header, const opdet_row* line, stock_row* stock, bool* stock_read) {
    aus_tax_basis none;
    *stock_read = false;
    // Without stock control or a product there is no basis, and the caller falls back on the net
    // value. The same answer is given below for a stock row that cannot be read and for a basis
    // text that does not parse.
    if (!syskey_yes("ST_INSTAL", "00") || trim(field_text(line->product)).empty()) return none;
    char key[RECORD_KEY_MAX + 1];
    // Warehouse and product are padded to 2 and 20 characters, which gives the fixed 22-character
    // key shared by the stock row and the product's tax basis.
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", line->warehouse, line->product);
    if (!FileRead(FILE_STOCK, 1, 'D', 1, key, 0, stock, 0)) return none;
    *stock_read = true;
    std::string text(rtrim(aus_stock_tax(key, AUS_GET, nullptr, 0)));
    // The product's own basis comes first; the company default counts when that is blank.
    if (text.empty()) text = std::string(rtrim(syskey_get("OPTAXBASIS", "00")));
    aus_tax_basis basis;
    if (!aus_tax_basis_parse(&basis, text.c_str()) || basis.letter == ' ') return none;
    // Reached just when a valid basis was found, so the key replaces a letter but never supplies a
    // missing basis. With S+10, cost 5, 10 units and OPTXINCBAS "C", the value is 5 x 10 = 50;
    // with OPTXINCUPL set to yes the 10 % stays and it is 55.
    if (sale_type(header) == 'I') {
        const char letter = syskey_get("OPTXINCBAS", "00")[0];
        // The test for a nonzero letter is needed because strchr also finds the terminating zero,
        // so an empty key would count as a match.
        if (letter && std::strchr("SCW", letter)) {
            basis.letter = letter;
            if (!syskey_yes("OPTXINCUPL", "00")) basis.percent = 0;
        }
    }
    return basis;
}

// Sets a system key, writing its row when it is missing.
void syskey_put(const char* name, const char* value) {
    if (syskey_set(name, value)) return;
    if (syskey_exists(name)) return;  // there, but its rewrite failed
    sysdir_rec row{};
    field_set(row.key, name);
    field_set(row.value, value);
    FileWrite(FILE_SYSDIR, SLOT, &row, 0);
}

}  // namespace

// ---------------------------------------------------------------- side rows

const char* aus_head_tax(const ophead_row* header, const char* key, int mode, const char* value, int field_number,
                         const char* field_name) {
    side_cache<ophdaus_row>& c = head_cache();
    char k[16];
    std::snprintf(k, sizeof k, "%-11.11s", header ? header->order_number : key ? key : "");
    if (mode == AUS_SET || mode == AUS_BIND) {
        // Set and bind first do a get, which moves the cache to this order and loads its row. The
        // two empty functions are never called, as a get neither writes a key nor copies a value.
        side_mode(FILE_OPHDAUS, c, k, AUS_GET, [](ophdaus_row&, const char*) {}, [](ophdaus_row&, const ophdaus_row&) {});
        if (mode == AUS_SET) {
            // Changes the cached row alone; the table follows with a later AUS_SAVE or AUS_ADD.
            // Text beyond 16 characters is cut.
            field_set(c.row.tax_registration, field_text(value ? value : "", 16));
            c.loaded = true;
        } else {
            // The form edits the cached row in place. The buffer is static and stays valid, but a
            // call for another order while the field is bound puts that order's registration in
            // it.
            usefield(field_number, field_name ? field_name : "tax_registration", 0, field_ref(c.row.tax_registration),
                     "S16");
        }
        return c.row.tax_registration;
    }
    side_mode(
        FILE_OPHDAUS, c, k, mode, [](ophdaus_row& r, const char* key_text) { field_set(r.order_number, key_text); },
        [](ophdaus_row& to, const ophdaus_row& from) { std::memcpy(to.tax_registration, from.tax_registration, 17); });
    return c.row.tax_registration;
}

bool aus_head_tax_failed() { return head_cache().failed; }

double aus_line_tax(const char* line_key, int mode, double value) {
    side_cache<opdtaus_row>& c = line_cache();
    char k[20];
    std::snprintf(k, sizeof k, "%-14.14s", line_key ? line_key : "");
    auto set_key = [](opdtaus_row& r, const char* key_text) { field_set(r.line_key, key_text); };
    auto copy = [](opdtaus_row& to, const opdtaus_row& from) { to.taxable_value = from.taxable_value; };
    if (mode == AUS_SET) {
        // The get makes this line the cached one before the value is put in; otherwise the value
        // would land in the row of the line used before.
        side_mode(FILE_OPDTAUS, c, k, AUS_GET, set_key, copy);
        c.row.taxable_value = value;
        c.loaded = true;
        return value;
    }
    side_mode(FILE_OPDTAUS, c, k, mode, set_key, copy);
    return c.row.taxable_value;
}

bool aus_line_tax_failed() { return line_cache().failed; }

int aus_is_sale_i(const ophead_row* header) { return sale_type(header) == 'I' ? -1 : 0; }

const ophead_row* aus_tax_buffer(const ophead_row* header) {
    // There is one copy, so the pointer answered is the same each time and what it shows changes
    // with the next header given.
    if (header) header_copy() = *header;
    return &header_copy();
}

// ---------------------------------------------------------------- the header's fields

aus_tax_field_numbers aus_tax_fields(const char* form, ophead_row* header, int* counter) {
    const std::string f = form ? form : "";
    putfield(f, "tax_type_prompt", fmsg("tax_type_prompt"));
    putfield(f, "tax_reg_prompt", fmsg("tax_reg_prompt"));
    putfield(f, "sale_type_prompt", fmsg("sale_type_prompt"));
    aus_tax_field_numbers n;
    // Numbers are taken in the order type, sale type, registration: a counter at 5 gives 5, 6 and
    // 7 and is left at 8. Without a counter they start at 1.
    int next = counter ? *counter : 1;
    n.tax_type = next++;
    usefield(n.tax_type, "tax_type", 0, field_ref(header->customer_code), narr_code_fmt("006"));
    n.sale_type = next++;
    usefield(n.sale_type, "sale_type", 0, field_ref(header->cust_code2), "S1");
    n.registration = next++;
    // The bind looks up the registration by the header's order number, so that number must be in
    // place before the fields are registered.
    aus_head_tax(header, nullptr, AUS_BIND, nullptr, n.registration, "tax_registration");
    if (counter) *counter = next;
    return n;
}

int aus_tax_validate(ophead_row* header, int* back_to, int tax_type_field, int sale_type_field,
                     int registration_field) {
    // Upper-cased in the header itself, so an accepted 'i' is stored as 'I' and the later
    // comparisons need one case.
    header->cust_code2[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(header->cust_code2[0])));
    const char sale = header->cust_code2[0];
    // A copy, because the view in the header is not terminated at its trimmed length and c_str()
    // is needed below.
    const std::string type(tax_type(header));
    const char kind = type.empty() ? ' ' : type[0];
    if ((sale != ' ' && sale != '\0' && sale != 'I') || (sale == 'I' && (kind == 'E' || kind == 'Q'))) {
        fpopmsg("sale_type_invalid");
        *back_to = sale_type_field;
        return 0;
    }
    if (!narr_code_check("006", type.c_str(), 1, 1)) {
        *back_to = tax_type_field;
        return 0;
    }
    // Takes the cached registration, so one just typed into the bound field is checked before it
    // has been saved.
    const std::string registration(rtrim(aus_head_tax(header, nullptr, AUS_GET, nullptr, 0, nullptr)));
    if (kind == 'Q' && registration.empty()) {
        fpopmsg("tax_reg_blank");
        *back_to = registration_field;
        return 0;
    }
    if (kind != 'E' && kind != 'Q') return -1;
    // An exempt or quoted sale: is the hard copy of the exemption held?
    char answer[2] = "Y";
    int key = 0;
    {
        // The scope ends with this block, so the earlier application context is back before the
        // answer is judged.
        const app_context_scope app("op", "aus_tax", 1);
        openform("hard_copy");
        fkeys(fmsg("f1_f9"));
        allowkey({1, 9});
        // Other keys ask again. A negative key also ends the loop and is then treated like F1:
        // back to the tax type.
        do key = getfield("hard_copy", 0, {{"hard_copy", "", field_ref(answer)}});
        while (key != 1 && key != 9 && key >= 0);
        allowkey({});
        closform("hard_copy");
    }
    if (key != 9) {
        *back_to = tax_type_field;
        return 0;
    }
    if (std::toupper(static_cast<unsigned char>(answer[0])) != 'Y') {
        // Without a hard copy the order goes on as an ordinary sale, so the result is still -1.
        // The registration is blanked in the cache and reaches the table with the next save.
        field_set(header->customer_code, "");
        aus_head_tax(header, nullptr, AUS_SET, "", 0, nullptr);
    }
    return -1;
}

// ---------------------------------------------------------------- taxable value and tax

double aus_taxable_value(const ophead_row* header, const opdet_row* line, double quantity) {
    stock_row stock{};
    bool stock_read = false;
    const aus_tax_basis basis = line_basis(header, line, &stock, &stock_read);
    // The percentage may be negative: +10 gives a factor of 1.1, -5 one of 0.95.
    const double markup = 1 + basis.percent / 100;
    switch (basis.letter) {
        case 'C':
            return line->unit_cost * markup * quantity;
        case 'W':
            return stock_read ? stock.wholesale_price * markup * quantity : line->net_value;
        case 'S':
            // The net value already covers the whole line, so quantity plays no part here, unlike
            // cost and wholesale price, which are per unit. At net value 100, cost 5, wholesale 4
            // and 10 units, S+10 gives 110, C+10 gives 55 and W-5 gives 38.
            return line->net_value * markup;
        default:
            return line->net_value;
    }
}

double aus_line_tax_value(const opdet_row* line, int decimals, const ophead_row* header) {
    const double rate = vat_rate_or_default(nullptr, line->vat_code);
    // With C+10, cost 5 and a rate of 10 the taxable value is 5.5 and the tax 0.55 at two
    // decimals.
    return pellround(aus_taxable_value(header, line, 1) * rate / 100, decimals, 0);
}

void aus_line_tax_set(double value, opdet_row* line, int decimals, const ophead_row* header, double quantity) {
    const double rate = vat_rate_or_default(nullptr, line->vat_code);
    line->vat_rate = rate;
    char op[3] = {};
    std::snprintf(op, sizeof op, "%.1s", line->unit_operator);
    const double q = unit_qty_apply(quantity, line_decimals(line, decimals), line->unit_factor, op);
    // Must come before net_value is assigned below, since the basis may be taken from it: the
    // caller sets the line's net value first. An inclusive line of value 110 with net value 100
    // and no basis gives taxable 100, tax 10 at 10 % and net value 110 - 10 = 100.
    const double taxable = aus_taxable_value(header, line, q);
    aus_line_tax(line->line_key, AUS_SET, taxable);
    const double tax = pellround(taxable * rate / 100, decimals, 0);
    line->vat_amount = tax;
    line->net_value = line->vat_inclusive[0] == 'Y' ? value - tax : value;
}

void aus_line_tax_show(const opdet_row* line, int show, int decimals, const char* form) {
    if (!show) return;
    const std::string f = form ? form : "";
    auto number = [decimals](double d) {
        char t[32];
        std::snprintf(t, sizeof t, "%20.*f", decimals, d);
        return std::string(t);
    };
    char rate[32];
    putfield(f, "vatind", std::string(field_text(line->vat_inclusive, 1)));
    putfield(f, "vat", number(line->vat_amount));
    putfield(f, "gross", number(line->net_value + line->vat_amount + line->second_vat_amount));
    std::snprintf(rate, sizeof rate, "%20.3f", line->vat_rate);
    putfield(f, "vatpc", rate);
    putfield(f, "svat", number(line->second_vat_amount));
    std::snprintf(rate, sizeof rate, "%20.3f", line->second_vat_rate);
    putfield(f, "svatpc", rate);
    // Comes from the cache when this line was the last one used, else from its side row; a missing
    // row shows as zero.
    putfield(f, "taxable", number(aus_line_tax(line->line_key, AUS_GET, 0)));
}

// ---------------------------------------------------------------- the analysis row

int aus_tax_write(const char* invoice_line, const ophead_row* header, const opdet_row* line) {
    // A skipped line answers 1 like a written one, so a caller cannot tell the two apart by the
    // result.
    if (value_unless_b_line(line, 1) == 0 || line->line_type[0] == 'B') return 1;
    opsatax_row row{};
    auto text = [invoice_line](int offset, int width) { return rtrim(field_text(invoice_line + offset, width)); };
    field_set(row.line_text, text(36, 11));
    field_set(row.invoice_number, text(0, 9));
    field_set(row.line_text2, text(48, 9));
    field_set(row.tax_code, rtrim(field_text(line->vat_code)));
    field_set(row.stock_key, text(14, 23));
    field_set(row.order_number, rtrim(field_text(header->order_number, 11)));
    field_set(row.tax_type, tax_type(header));
    row.sale_type[0] = sale_type(header) == '\0' ? ' ' : sale_type(header);
    row.tax_inclusive[0] = line->vat_inclusive[0];
    // Quantity and amount are binary doubles inside the image, at offsets 58 and 66; the fields
    // before them are text, cut by position and trimmed.
    row.quantity = field_double(invoice_line + 58);
    row.taxable_value = aus_line_tax(line->line_key, AUS_GET, 0);
    row.tax_rate = line->vat_rate;
    row.amount = field_double(invoice_line + 66);
    // An order number starting with CN turns the sign of the tax, while the amount keeps the sign
    // it has in the image. Amount 100 and tax 10 give a gross of 110, or 90 for CN.
    row.tax_amount = std::strncmp(header->order_number, "CN", 2) == 0 ? -line->vat_amount : line->vat_amount;
    row.gross_amount = row.amount + row.tax_amount;
    // The analysis table has no catalogue entry: it is opened by path once.
    static int handle = -1;
    if (handle < 0) {
        char path[512];
        buildpath(path, "OPFILESDD", "opsatax.m");
        if (AOpen(path, nullptr, 0, &handle, 1, 0) < 0) handle = -1;
        // The handle is still -1 after a failed open, so the next line tries again. After a good
        // one it is registered for resetting, so that a closed handle is not used again.
        if (handle < 0) return 0;
        HandleResetOnClose(&handle, "aus_tax_write");
    }
    if (AWrite(handle, &row, static_cast<int>(sizeof row), 0) < 0) return 0;
    if (!analysis_written()) {
        analysis_written() = true;
        // Setting the key makes table calls of its own; errcode is kept so that the caller still
        // sees the status of the analysis row's write.
        const errcode_kept kept;
        syskey_put("OPSTAXPRT", "NO");
    }
    return 1;
}
