/*
 * Keeps the legal-paper rows in catalogue tables chosen by record type, and builds the
 * order-header swap and the code lookups on top. A read, write, erase or unlock first passes
 * usable, which gives the table entry or stops the call, then slot_of, which turns the caller's
 * selector into a handle slot. Results come back as -1 or 0, with errcode carrying the status of
 * the file call. lp_order_save and lp_order_restore work as a pair on one order header through
 * these row calls. The code checks and browses go straight to a table handle and do not ask
 * whether legal papers are in use.
 */
#include "common/tax/brazil_taxes/legal_paper.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/vat/vat.h"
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

// Entries are found by their type and not by position, so their order is free. File numbers do not
// follow the types: type 5 is file 92 while type 6 is file 91.
constexpr lp_table lp_tables[] = {
    {LP_CUSTOMER, 81, slcustl_row::length},    {LP_TAX_OP, 82, cetaxop_row::length},
    {LP_SO_SERVICE, 87, opservl_row::length},  {LP_PRODUCT, 88, stockl_row::length},
    {LP_SCHED_HEAD, 92, soheadl_row::length},  {LP_SCHED_LINE, 91, sodetl_row::length},
    {LP_STATE, 84, cestate_row::length},       {LP_ORDER_HEAD, 90, opheadl_row::length},
    {LP_ORDER_LINE, 89, opdetl_row::length},   {LP_SUPPLIER, 93, plsuppl_row::length},
    {LP_OPERATION, 83, ceopcod_row::length},   {LP_PO_SERVICE, 94, poservl_row::length},
    {LP_PO_HEAD, 95, poheadl_row::length},     {LP_PO_LINE, 96, podetl_row::length},
    {LP_PO_INV_HEAD, 97, poinvhl_row::length}, {LP_PO_INV_LINE, 98, poinvdl_row::length},
    {LP_PO_CODING, 99, ponlcol_row::length},
};

// Where an order header and an order line keep their quantity-basis flag.
constexpr int HEAD_BASIS_AT = 294;
constexpr int LINE_BASIS_AT = 147;
// These two checks tie the byte offsets to the row structs. If a column before the flag changes
// width, the build stops here instead of lp_record_write zeroing the wrong bytes.
static_assert(offsetof(opheadl_row, qty_basis) == HEAD_BASIS_AT);
static_assert(offsetof(opdetl_row, qty_basis) == LINE_BASIS_AT);
constexpr int LONGEST_ROW = opheadl_row::length;
// Runs at compile time. A new entry longer than the order header fails the build, because the
// write and erase calls copy or read whole rows into buffers of LONGEST_ROW bytes.
constexpr bool fits_scratch() {
    for (const auto& t : lp_tables)
        if (t.length > LONGEST_ROW) return false;
    return true;
}
static_assert(fits_scratch(), "every row fits the scratch buffers");

const lp_table* table_of(int type) {
    for (const auto& t : lp_tables)
        if (t.type == type) return &t;
    return nullptr;
}

// The handle slot of a selector: 0 -> 1, 1 -> 2, 2 -> 0, others as given.
int slot_of(int selector) {
    // A caller that passes 1 works in slot 2, as the order header calls below do. Calls that
    // depend on each other's position or lock must pass the same selector.
    switch (selector) {
        case 0: return 1;
        case 1: return 2;
        case 2: return 0;
        default: return selector;
    }
}

// The table of a type when legal papers are in use; null (with the pop-up
// for a type outside the list) otherwise.
const lp_table* usable(int type) {
    // This test comes first, so an unknown type raises no pop-up while legal papers are off.
    if (!using_legal_paper_doc()) return nullptr;
    const lp_table* t = table_of(type);
    if (!t) fpopmsg("unknown_rec_type", type);
    return t;
}

// The whole buffer is zeroed, so the bytes after the text are null up to the end. A null key gives
// an empty one, and text beyond 255 characters is cut.
void copy_key(char (&out)[256], const char* key) {
    std::memset(out, 0, sizeof out);
    if (key) std::snprintf(out, sizeof out, "%s", key);
}

bool blank(const char* text) { return !text || _scomp(text, "") == 0; }

void unlock_slot(const lp_table* t, int slot) {
    // Keeps the caller's errcode from being replaced by the status of the open or the unlock.
    const errcode_kept kept;
    const int h = FileOpen(t->file, slot);
    if (h >= 0) dbi_unlock(h, 0);
}

}  // namespace

// Goes to table_of directly, so the length is answered even when legal papers are off and an
// unknown type raises no pop-up.
int lp_record_length(int type) {
    const lp_table* t = table_of(type);
    return t ? t->length : 0;
}

int lp_record_read(int mode, int slot, const char* key, int lock, void* row, int type) {
    const lp_table* t = usable(type);
    if (!t) return 0;
    const char letter = mode == LP_READ_EQUAL ? 'D' : mode == LP_READ_NEXT ? 'N' : mode == LP_READ_PREVIOUS ? 'P' : 0;
    // An unsupported mode leaves before the clearing below, so the caller's row stays as it was.
    if (!letter) return 0;
    // The row must have room for the type's full length, since that many bytes are cleared
    // whatever the read then finds.
    std::memset(row, 0, t->length);
    char k[256];
    copy_key(k, key);
    FileRead(t->file, slot_of(slot), letter, 1, k, lock ? 1 : 0, row, 0);
    // The answer rests on errcode alone; a status other than 0, positive or negative, counts as
    // not found.
    return errcode == 0 ? -1 : 0;
}

int lp_record_write(int mode, int slot, const void* row, int type) {
    if (mode != LP_WRITE_ADD && mode != LP_WRITE_REWRITE) return 0;
    const lp_table* t = usable(type);
    if (!t) return 0;
    const int s = slot_of(slot);
    // The quantity basis of an order row lives in memory only: the caller's
    // row keeps it, the stored one is 0.
    char stored[LONGEST_ROW];
    // The work is done on a copy because the row belongs to the caller, who goes on using its
    // quantity basis after the write.
    std::memcpy(stored, row, t->length);
    const int zero = 0;
    // The flag is set by memcpy because the copy is a plain byte buffer and offsets 294 and 147
    // are not multiples of four, so an int pointer there could be misaligned.
    if (type == LP_ORDER_HEAD) std::memcpy(stored + HEAD_BASIS_AT, &zero, sizeof zero);
    if (type == LP_ORDER_LINE) std::memcpy(stored + LINE_BASIS_AT, &zero, sizeof zero);
    if (mode == LP_WRITE_ADD) {
        FileWrite(t->file, s, stored, 0);
        return errcode >= 0 ? -1 : 0;
    }
    // The key is the row's first column: read it with lock, then rewrite.
    char k[256];
    std::memset(k, 0, sizeof k);
    // At most 255 bytes are taken, so the last byte of k stays null. A row of 90 bytes gives 90, a
    // row of 400 gives its first 255.
    std::memcpy(k, stored, static_cast<size_t>(t->length) < sizeof k - 1 ? t->length : sizeof k - 1);
    char current[LONGEST_ROW];
    // The locked read puts the slot on the row that FileRewrite then replaces; the contents of
    // current are not used. Leaving here on failure means nothing has been rewritten.
    if (!FileRead(t->file, s, 'D', 1, k, 1, current, 0) || errcode != 0) return 0;
    FileRewrite(t->file, s, stored);
    // The status is taken before the unlock, which runs after a failed rewrite as well, so the
    // lock is not left behind.
    const int status = errcode;
    unlock_slot(t, s);
    return status >= 0 ? -1 : 0;
}

int lp_record_erase(int slot, const char* key, int type) {
    const lp_table* t = usable(type);
    if (!t) return 0;
    const int s = slot_of(slot);
    // With a key, the locked read positions the slot first. Without one, the caller must already
    // have read the row through the same selector, or the erase has no intended row to act on.
    if (!blank(key)) {
        char k[256];
        copy_key(k, key);
        char current[LONGEST_ROW];
        if (!FileRead(t->file, s, 'D', 1, k, 1, current, 0) || errcode != 0) return 0;
    }
    FileErase(t->file, s);
    const int status = errcode;
    if (type == LP_PRODUCT) {
        FileClosex(t->file, s);
        // Closing the table may set errcode, so the status of the erase is put back for the
        // caller.
        errcode = status;
    }
    return status >= 0 ? -1 : 0;
}

int lp_record_unlock(int slot, int type) {
    // Covers usable as well as the unlock, so a pop-up for an unknown type does not disturb
    // errcode either.
    const errcode_kept kept;
    if (const lp_table* t = usable(type)) unlock_slot(t, slot_of(slot));
    return 0;
}

namespace {

// Binary 111000. With flag 0x2C, the mask leaves 0x28, so lp_type_order gives 0x29 and
// lp_type_quote 0x2A. The old basis in bits 0 to 2 is replaced, and bits above 5 are dropped.
constexpr int BASIS_KEPT = 0x38;

}  // namespace

int lp_type_order(int flag) { return (flag & BASIS_KEPT) | 1; }
int lp_type_quote(int flag) { return (flag & BASIS_KEPT) | 2; }
int lp_type_invoice(int flag) { return (flag & BASIS_KEPT) | 4; }

namespace {

// Copies one field of the same width from one place of a row to another.
template <size_t N, size_t M>
void take(char (&to)[N], const char (&from)[M]) {
    // Both widths are deduced from the arrays, so a pair of columns that differ in size fails to
    // compile instead of being cut or overrun.
    static_assert(N == M, "the two document sets hold a field at one width");
    std::memcpy(to, from, N);
}

// The twelve details of a document, from the set of from into the first
// set of to; second says whether from's second set is taken.
void document_details(opheadl_row& to, const opheadl_row& from, bool second) {
    // Only the first set is written. That lets lp_order_save pass one row as both source and
    // target, and it leaves the second set in place for later.
    if (second) {
        take(to.transit_code, from.transit_code2);
        take(to.use_code, from.use_code2);
        take(to.doc_type, from.doc_type2);
        take(to.doc_layout, from.doc_layout2);
        take(to.surcharge, from.surcharge2);
        take(to.mode_of_tran, from.mode_of_tran2);
        take(to.hour_of_ship, from.hour_of_ship2);
        take(to.min_of_ship, from.min_of_ship2);
        take(to.vehicle_state, from.vehicle_state2);
        take(to.comments, from.comments2);
        take(to.label_name, from.label_name2);
        take(to.label_no, from.label_no2);
        return;
    }
    take(to.transit_code, from.transit_code);
    take(to.use_code, from.use_code);
    take(to.doc_type, from.doc_type);
    take(to.doc_layout, from.doc_layout);
    take(to.surcharge, from.surcharge);
    take(to.mode_of_tran, from.mode_of_tran);
    take(to.hour_of_ship, from.hour_of_ship);
    take(to.min_of_ship, from.min_of_ship);
    take(to.vehicle_state, from.vehicle_state);
    take(to.comments, from.comments);
    take(to.label_name, from.label_name);
    take(to.label_no, from.label_no);
}

// The key is padded to ten characters: order "123" becomes "123" and seven blanks. The read takes
// no lock, and it also fails when legal papers are off, so save and restore then answer 0.
bool read_order_head(const char* order, opheadl_row* row) {
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s", order ? order : "");
    return lp_record_read(LP_READ_EQUAL, 1, key, 0, row, LP_ORDER_HEAD) != 0;
}

}  // namespace

// The untouched row goes into save before any field changes. The save mark is not consulted, so
// call lp_order_restore before saving the same order again; otherwise the swapped details would
// replace the originals in save.
int lp_order_save(const char* order, opheadl_row* save) {
    opheadl_row row{};
    if (!read_order_head(order, &row)) return 0;
    *save = row;
    document_details(row, row, true);
    row.icms_rate = 0;
    row.icms_disc_rate = 0;
    row.icms_tax_tot = 0;
    row.icms_disc_tot = 0;
    row.ipi_tax_tot = 0;
    row.save_mark = 1;
    // By now save is filled even if this rewrite fails, so only the -1 says that the stored header
    // was swapped.
    return lp_record_write(LP_WRITE_REWRITE, 1, &row, LP_ORDER_HEAD);
}

int lp_order_restore(const char* order, const opheadl_row* saved) {
    opheadl_row row{};
    // The header is read afresh and only the swapped fields are put back, so changes made to other
    // columns since the save survive.
    if (!read_order_head(order, &row)) return 0;
    document_details(row, *saved, false);
    row.icms_rate = saved->icms_rate;
    row.icms_disc_rate = saved->icms_disc_rate;
    row.icms_tax_tot = saved->icms_tax_tot;
    row.icms_disc_tot = saved->icms_disc_tot;
    row.ipi_tax_tot = saved->ipi_tax_tot;
    row.save_mark = 0;
    return lp_record_write(LP_WRITE_REWRITE, 1, &row, LP_ORDER_HEAD);
}

namespace {

constexpr int FILE_TAXOP = 82;
constexpr int FILE_OPCODE = 83;

// The result can still be negative when the open fails, which is why callers test it again.
int handle_of(int handle, int file) { return handle >= 0 ? handle : FileOpen(file, 1); }


}  // namespace

int lp_code_exists(int handle, int file, int keyno, const char* code, int width, const char* message) {
    const int h = handle_of(handle, file);
    char key[64];
    // The code is cut or padded to exactly width characters: "51" at width 4 becomes "51" and two
    // blanks. The width must stay below 64 to fit the key.
    std::snprintf(key, sizeof key, "%-*.*s", width, width, code ? code : "");
    std::string row(2048, '\0');
    // The row is read only to prove it exists and is then dropped. A table that could not be
    // opened takes the same way out as a missing code, pop-up included.
    if (h >= 0 && ARead(h, DBI_EQUAL, key, keyno, 0, row.data(), static_cast<int>(row.size())) >= 0) return -1;
    if (message) fpopmsg(message, rtrim(code ? code : ""));
    return 0;
}

int lp_tax_op_check(int handle, const char* code, int show) {
    return lp_code_exists(handle, FILE_TAXOP, 1, code, 4, show ? "invalid_tax_op_code" : nullptr);
}

int lp_use_code_check(int handle, const char* code, int show) {
    return lp_code_exists(handle, FILE_OPCODE, 2, code, 2, show ? "invalid_use_code" : nullptr);
}

int lp_tax_op_browse(int handle, char* code, int) {
    const int h = handle_of(handle, FILE_TAXOP);
    if (h < 0) return 0;
    cetaxop_row row{};
    char key[8];
    std::snprintf(key, sizeof key, "%-4.4s", code ? code : "");
    BrTitle(fmsg("tax_op_codes"));
    // The columns point into row, so it must stay alive and in place until browse returns.
    BrFormat(1, fmsg("tax_op_code"), BR_TEXT, 4, 0, row.tax_op_code);
    BrFormat(2, fmsg("lp_description"), BR_TEXT, 30, 0, row.description);
    BrFormat(3, fmsg("ipi_tax"), BR_TEXT, 1, 0, row.ipi_tax);
    BrFormat(4, fmsg("icms_tax"), BR_TEXT, 1, 0, row.icms_tax);
    if (browse(4, h, key, 4, 1, &row, static_cast<int>(sizeof row)) != 9) return 0;
    field_set(code, 4, rtrim(field_text(row.tax_op_code)));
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
    // Any answer but 9 leaves the caller's code as it was.
    if (browse(2, h, key, 2, 2, &row, static_cast<int>(sizeof row)) != 9) return 0;
    field_set(code, 3, rtrim(field_text(row.use_code)));
    return -1;
}
