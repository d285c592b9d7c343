// The debit batch editor: a browse over the lines of a new batch where the
// clerk changes quantities and costs, recodes lines, adds service and
// comment lines, deletes lines, sets a line's rate, calculates the VAT and
// prints a preview. Every change is written at once.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currencies.h"
#include "common/ledgers/currencies/currency_rate.h"
#include "common/ledgers/currencies/rate_screen.h"
#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/purchasing/purchase_enquiry/purchase_enquiry.h"
#include "common/orders/browses/common_browses.h"
#include "common/ledgers/vat/vat.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "purchasing/debit_notes/debit_notes.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/company_paths.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "tables/common_browses.h"
#include "tables/purchase_orders.h"
#include "tables/stock.h"

namespace {

constexpr int PODET_FILE = 47;
constexpr int POHEAD_FILE = 48;
constexpr int POSERV_FILE = 22;
constexpr int STOCK_FILE = 8;

// The width bounds the read, so a part of a field can be taken as well: text_of(line.po_line, 10)
// is the order number without the line number that follows it.
std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// Formatted to a width of 20 and then trimmed, so short numbers lose their padding: with 2
// decimals -12.5 becomes "-12.50".
std::string number(int dp, double value) {
    char text[48];
    std::snprintf(text, sizeof text, "%20.*f", dp, value);
    return std::string(trim(text));
}

// The state of the browse that its key routines work on.
struct editor_state {
    // Batch, supplier and receipt are those the editor was opened with, cut to 4, 8 and 6
    // characters. They stay the same while the cursor moves.
    char receipt[8] = "";
    char batch[8] = "";
    char supplier[12] = "";
    // The browse reads each record into this row and its columns point into it, so the key
    // routines, which take no arguments, find the line under the cursor here.
    podbdet_row row{};
    char key[64] = "";
};
editor_state editor;

// Re-reads the line under the cursor; false after "rec_read_dbd_failed".
bool reread(podbdet_row& line, int lock) {
    // Only the key comes from the browse's copy. The amounts are taken from the file, so a change
    // made since the browse read the row is not overwritten with old values.
    const int details = FileOpen(PODBDET_FILE, 2);
    char key[64];
    podeb_line_key(editor.row, key);
    if (details < 0 || ARead(details, DBI_EQUAL, key, 1, lock, &line, sizeof line) < 0) {
        fpopmsg("rec_read_dbd_failed");
        return false;
    }
    return true;
}

// Rewrites the line with its extension columns: those given, else the
// stored ones, which stay as they were.
bool rewrite(const podbdet_row& line, const podbdet_x* rates = nullptr) {
    // Nothing is written when the line can no longer be read, and the caller learns of it through
    // false. The caller gives the message.
    const int details = FileOpen(PODBDET_FILE, 2);
    char key[64];
    podeb_line_key(line, key);
    podbdet_row stored{};
    podbdet_x x{};
    // Three cases: rates given by the caller replace the stored ones, without them the stored ones
    // are read and written back, and with DA0659 off x stays empty.
    if (rates)
        x = *rates;
    else if (podeb_config().da0659)
        podeb_line_read_x(line, x);
    // The row read here is not used for its content. The read finds the line and takes the lock
    // before it is rewritten.
    if (details < 0 || ARead(details, DBI_EQUAL, key, 1, 1, &stored, sizeof stored) < 0) return false;
    return podeb_line_rewrite(2, line, x) >= 0;
}

// Rescales the coding of a line whose value changed and gives its rows
// their base values again.
void rescale(const podbdet_row& line, double old_value) {
    // Works in both directions. When a value goes from -100 to -150 the call is rescale(amended,
    // -100), and to undo it rescale(line, -150), where line still has the -100. The old value must
    // therefore be the one the coding stands at now, not the one on file.
    podbdet_x x{};
    if (podeb_config().da0659) podeb_line_read_x(line, x);
    ponl_setup(podeb_config().company.c_str(), podeb_rates(line, x).rate);
    ponl_codes_rescale('T', podeb_coding_key(line).c_str(), line.foreign_value, old_value, line.vat_code,
                       line.currency_dp);
    // The base values follow the rescaled rows, so they come after the rescaling and before
    // ponl_close.
    podeb_coding_base(line);
    ponl_close();
}

int key_coding() {
    podbdet_row line{};
    if (!reread(line, 0)) return -1;
    // A comment line has no amount, so there is nothing to spread over accounts.
    if (line.line_type[0] == 'C') {
        fpopmsg("no_comment_gl");
        return -1;
    }
    // The answer is not needed here: the line itself did not change, so an abandoned screen leaves
    // nothing to put back.
    podeb_line_coding_screen(line);
    return -1;
}

int key_delete() {
    podbdet_row line{};
    // The first read, without a lock, is there for its message when the line has gone.
    if (!reread(line, 0)) return -1;
    const int details = FileOpen(PODBDET_FILE, 2);
    char key[64];
    podeb_line_key(line, key);
    dbi_transaction deleting;
    // The line is read again under a lock before the erase is confirmed, so the extension and the
    // coding removed below belong to the row as it stood at that moment. Only a confirmed erase
    // gets to the commit.
    if (ARead(details, DBI_EQUAL, key, 1, 1, &line, sizeof line) >= 0 && AConfirmErase(details, 1, 0)) {
        podeb_line_erase_x(line);
        ponl_codes_delete(podeb_coding_key(line).c_str(), 'T', nullptr);
        deleting.commit();
    }
    return -1;
}

int key_add() {
    openform("add_menu");
    // Cut to 12 characters, so the two texts fit the buffers of 24 the fields are bound to.
    std::string serv = fmsg("serv_msg").substr(0, 12), comm = fmsg("comm_msg").substr(0, 12);
    char first[24], second[24];
    std::snprintf(first, sizeof first, "%s", serv.c_str());
    std::snprintf(second, sizeof second, "%s", comm.c_str());
    usefield(1, "choice_1", 0, first, "-S20");
    usefield(2, "choice_2", 0, second, "-S20");
    // The menu moves its bar over what the fields show.
    putfield("add_menu", "choice_1", std::string(first), "choice_2", std::string(second));
    fkeys(fnkey_prompt({"list_19"}));
    allowkey({1, 9, 0});
    const int k = menu(2, 1, 0);
    // Kept at once, because fieldnum is a global and further screen calls follow.
    const int choice = fieldnum;
    allowkey({});
    closform("add_menu");
    if (k != 9) return -1;
    dbi_transaction adding;
    if (choice == 1) {
        // A service line takes its order, currency and VAT code from the line under the cursor.
        // Lines added in this editor have origin 'A', set by podeb_add_line, and are refused as a
        // source.
        if (editor.row.line_origin[0] == 'A') {
            fpopmsg("must_add_from_line");
            return -1;
        }
        // When the entry is left or fails the function answers false and nothing is committed.
        if (podeb_add_service_line(editor.row)) adding.commit();
        return -1;
    }
    podbdet_row line = podeb_initial_line();
    // These three parts make up the first 18 characters of the line's key, and podeb_add_line
    // looks for the next free number among the lines that share them. They have to be filled
    // before it is called.
    std::memcpy(line.batch, editor.row.batch, 4);
    std::memcpy(line.supplier, editor.row.supplier, 8);
    std::memcpy(line.receipt, editor.row.receipt, 6);
    podeb_comment_line(line, true);
    // Committed however the entry ended: with F1 nothing was written.
    adding.commit();
    return -1;
}

int key_amend() {
    podbdet_row line{};
    if (!reread(line, 0)) return -1;
    dbi_transaction amending;
    // Product and service lines share the form with amounts, a comment line has only its text.
    if (line.line_type[0] == 'C')
        podeb_comment_line(line, false);
    else
        podeb_amend_line(line);
    // The commit needs no condition, because podeb_amend_line puts the coding back itself when a
    // change is abandoned or cannot be written.
    amending.commit();
    return -1;
}

int key_print() {
    podeb_print_batch(editor.batch);
    return -1;
}

int key_vat() {
    dbi_transaction vat;
    // Takes the values the editor was opened with, not those of the row under the cursor, since
    // the VAT is worked out for the batch.
    podeb_batch_vat(editor.batch, editor.supplier, editor.receipt);
    vat.commit();
    return -1;
}

int key_rate() {
    podbdet_row line{};
    if (!reread(line, 0)) return -1;
    // No transaction is opened here: podeb_line_rate opens its own once there is something to
    // write.
    podeb_line_rate(line);
    return -1;
}

int column_order(char* out, size_t size, const char* row) {
    // The field po_line holds two things, the order number in its first ten characters and the
    // line number in the next four. Columns 4 and 5 of the browse are both bound to it, and each
    // formatter cuts out its part.
    std::snprintf(out, size, "%.10s", reinterpret_cast<const podbdet_row*>(row)->po_line);
    return 0;
}
int column_line(char* out, size_t size, const char* row) {
    std::snprintf(out, size, "%.4s", reinterpret_cast<const podbdet_row*>(row)->po_line + 10);
    return 0;
}

}  // namespace

void podeb_edit_batch(const char* receipt, const char* batch, const char* supplier) {
    // The receipt is only cut to its length, while batch and supplier are also padded, because
    // they are compared with fields padded in the same way.
    std::snprintf(editor.receipt, sizeof editor.receipt, "%.6s", receipt);
    std::snprintf(editor.batch, sizeof editor.batch, "%-4.4s", batch);
    std::snprintf(editor.supplier, sizeof editor.supplier, "%-8.8s", supplier);
    const podeb_settings& s = podeb_config();
    char from[32], to[40];
    std::snprintf(from, sizeof from, "%-4.4s", batch);
    // The tilde sorts after letters and digits, so the range takes in every line whose key begins
    // with this batch, whatever supplier, receipt and number follow.
    std::snprintf(to, sizeof to, "%-4.4s~~~~~~~~~~~~~~~~~~~~", batch);
    for (;;) {
        // The browse is set up again on each round, since amending a line with F9 ends it and puts
        // another form on the screen.
        podbdet_row& r = editor.row;
        BrTitle(fmsg("debit_edit"));
        BrFormat(1, fmsg("batch"), BR_TEXT, 4, 0, r.batch);
        BrFormat(2, fmsg("supplier"), BR_TEXT, 8, 0, r.supplier);
        BrFormat(3, fmsg("receipt"), BR_TEXT, 6, 0, r.receipt);
        BrFormat(4, fmsg("purchase_order"), BR_TEXT, 10, 0, r.po_line);
        brfmtfld(4, column_order);
        BrFormat(5, fmsg("po_line"), BR_TEXT, 4, 0, r.po_line);
        brfmtfld(5, column_line);
        BrFormat(6, fmsg("warehouse"), BR_TEXT, 2, 0, r.warehouse);
        BrFormat(7, fmsg("product"), BR_TEXT, 20, 0, r.product);
        BrFormat(8, fmsg("unit"), BR_TEXT, 10, 0, r.unit);
        BrFormat(9, fmsg("currency"), BR_TEXT, 4, 0, r.currency);
        BrFormat(10, fmsg("comment"), BR_TEXT, 40, 0, r.comment);
        BrFormat(11, fmsg("debit_qty"), BR_NUMBER, 12, s.qty_dp, &r.debit_qty, 8);
        BrFormat(12, fmsg("foreign_cost"), BR_NUMBER, 12, r.currency_dp, &r.foreign_cost, 8);
        BrFormat(13, fmsg("foreign_value"), BR_NUMBER, 12, r.currency_dp, &r.foreign_value, 8);
        BrFormat(14, fmsg("return_qty"), BR_NUMBER, 12, s.qty_dp, &r.return_qty, 8);
        BrFormat(15, fmsg("received_qty"), BR_NUMBER, 12, s.qty_dp, &r.received_qty, 8);
        BrFormat(16, fmsg("invoiced_qty"), BR_NUMBER, 12, s.qty_dp, &r.invoiced_qty, 8);
        brrange(from, to);
        brmsg(1, fmsg("key_list"));
        brmsg(2, fmsg("key_list_2"));
        brfunc(4, key_coding);
        brfunc(5, key_delete);
        brfunc(8, key_add);
        brfunc(10, key_print);
        brfunc(11, key_vat);
        brfunc(12, key_rate);
        // Browsing starts again at the first line of the batch after each amendment.
        std::snprintf(editor.key, sizeof editor.key, "%s", from);
        const int details = FileOpen(PODBDET_FILE, 2);
        if (details < 0) return;
        const int k = browse(16, details, editor.key, PODEB_KEY_LENGTH, 1, &editor.row, sizeof editor.row);
        // F1 and a failed browse both leave the editor. Nothing is left to save, as each routine
        // has written its own changes.
        if (k == 1 || k < 0) return;
        // F9 is the browse's own choice: it ends the browse with the row
        // under the cursor, which is then amended.
        if (k == 9) key_amend();
    }
}

void podeb_amend_line(podbdet_row& line) {
    const podeb_settings& s = podeb_config();
    openform("po_debit_amend");
    // Starts out empty, so a supplier that cannot be found shows a blank name and does not stop
    // the entry.
    plsupp_row supplier{};
    char code[12];
    std::snprintf(code, sizeof code, "%-8.8s", line.supplier);
    supplier_for_company(s.company.c_str(), code, &supplier);
    std::string description;
    char key[64];
    if (line.line_type[0] == 'P') {
        stock_row stock{};
        // Stock is keyed by warehouse and product, padded to 2 and 20: P1 in warehouse 01 is
        // "01P1" and 18 blanks. A service has no warehouse and is keyed by its code alone. A
        // record that is not found leaves the description blank.
        std::snprintf(key, sizeof key, "%-2.2s%-20.20s", line.warehouse, line.product);
        const int h = FileOpen(STOCK_FILE, 1);
        if (h >= 0 && ARead(h, DBI_EQUAL, key, 1, 0, &stock, sizeof stock) >= 0)
            description = text_of(stock.description, sizeof stock.description);
    } else if (line.line_type[0] == 'S') {
        poserv_row service{};
        std::snprintf(key, sizeof key, "%-20.20s", line.product);
        const int h = FileOpen(POSERV_FILE, 1);
        if (h >= 0 && ARead(h, DBI_EQUAL, key, 1, 0, &service, sizeof service) >= 0)
            description = text_of(service.description, sizeof service.description);
    }
    putfield("po_debit_amend", "receipt_no", text_of(line.receipt, 6));
    putfield("po_debit_amend", "supp_code", text_of(line.supplier, 8), "supp_code_desc",
             text_of(supplier.name, sizeof supplier.name));
    putfield("po_debit_amend", "wh_product", text_of(line.warehouse, sizeof line.warehouse) + text_of(line.product, sizeof line.product));
    putfield("po_debit_amend", "wh_prod_desc", description);
    putfield("po_debit_amend", "purchase_unit", text_of(line.unit, sizeof line.unit));
    putfield("po_debit_amend", "currency", text_of(line.currency, sizeof line.currency));
    podbdet_x x{};
    if (s.da0659) podeb_line_read_x(line, x);
    // Worked out once from the line as it came in. This form changes quantity and cost but not the
    // rate, so the same rates serve each round of the loop.
    const podeb_rates rates(line, x);
    putfield("po_debit_amend", "rate", rates.recorded ? rates.text(s.value_dp) : number(s.value_dp, line.rate));
    putfield("po_debit_amend", "inv_qty", number(s.qty_dp, line.invoiced_qty));
    putfield("po_debit_amend", "ret_qty", number(s.qty_dp, line.return_qty));
    putfield("po_debit_amend", "rec_qty", number(s.value_dp, line.received_qty));
    putfield("po_debit_amend", "po_number", text_of(line.po_line, 10));
    putfield("po_debit_amend", "for_cost", number(s.value_dp, line.foreign_cost));
    putfield("po_debit_amend", "loc_cost", number(s.value_dp, line.local_cost));
    putfield("po_debit_amend", "for_value", number(s.value_dp, line.foreign_value));
    putfield("po_debit_amend", "loc_value", number(s.value_dp, line.local_value));
    const bool cost_entry = std::string(rtrim(syskey_get("PODEBCOST", "00"))) == "YES";
    double qty = line.debit_qty;
    double cost = static_cast<double>(line.local_cost) * static_cast<double>(line.rate);
    char qty_format[16], cost_format[16];
    std::snprintf(qty_format, sizeof qty_format, "N20.%d", s.qty_dp);
    std::snprintf(cost_format, sizeof cost_format, "N20.%d", s.value_dp);
    putfield("po_debit_amend", "deb_cost", number(s.value_dp, cost));
    for (;;) {
        // Quantity and cost live outside the loop, so after a refusal the clerk finds what was
        // keyed and can correct it.
        usefield(1, "deb_qty", 0, field_ref(&qty), qty_format);
        if (cost_entry) usefield(2, "deb_cost", 0, field_ref(&cost), cost_format);
        fkeys(fnkey_prompt({"f1_exit", "f4_gl_code", "f9_amend"}));
        allowkey({1, 4, 9, 0});
        const int k = newget(1, 0);
        allowkey({});
        if (k == 1) break;
        if (k != 4 && k != 9) continue;
        // The change is tried on a copy. The caller's line keeps its old values until the new ones
        // are written, and it is also what the coding is put back from.
        podbdet_row amended = line;
        const double old_value = line.foreign_value;
        amended.debit_qty = qty;
        // Without cost entry the stored costs stay and only the quantity changes the value.
        if (cost_entry) {
            amended.foreign_cost = cost;
            amended.local_cost = rates.to_base(cost, rates.recorded ? -1 : 5);
        }
        // The value follows from quantity and cost: 3 at -12.50 gives -37.50. The base value is
        // converted from this product and not multiplied from the base cost, so the rounding of
        // the cost does not grow with the quantity.
        amended.foreign_value = static_cast<double>(amended.debit_qty) * static_cast<double>(amended.foreign_cost);
        amended.local_value = rates.to_base(static_cast<double>(amended.foreign_value), s.value_dp);
        podeb_line_vat(amended);
        // The check comes before the coding is touched, so a refused entry has nothing to undo. It
        // may fill in the invoiced quantity, which then goes into the copy.
        if (!podeb_check_line(amended)) continue;
        const bool changed = amended.foreign_value != old_value;
        // Rescaled before the coding screen opens, so the clerk sees rows that go with the new
        // value. An unchanged value leaves the coding alone.
        if (changed) rescale(amended, old_value);
        // F4 and F9 both store the change. F4 first shows the coding, and leaving that screen
        // without accepting brings the clerk back to this form with nothing written.
        if (k == 4 && !podeb_line_coding_screen(amended)) {
            // Abandoned: the coding goes back to the stored value.
            if (changed) rescale(line, amended.foreign_value);
            continue;
        }
        // The line is written last, after its coding. If that fails, the message appears and the
        // entry goes on.
        if (!rewrite(amended)) {
            // Nothing of the change stays: the coding goes back too.
            if (changed) rescale(line, amended.foreign_value);
            fpopmsg("debit_not_written", std::string(line.batch, 4));
            continue;
        }
        // The caller gets the new values only now, when they are on file.
        line = amended;
        break;
    }
    closform("po_debit_amend");
}

bool podeb_check_line(podbdet_row& line) {
    const podeb_settings& s = podeb_config();
    // Written as "not greater than 0", so zero and negative quantities are refused alike. A debit
    // has its minus sign in the cost, not in the quantity.
    if (!(line.debit_qty > 0)) {
        fpopmsg("debit_qty_invalid");
        return false;
    }
    if (s.debit_qty_rule == "INVOICED") {
        // The debits on this order line are added up, the line's original quantity is taken off
        // and the new one put on. With 10 invoiced, a sum of 8 and an original quantity of 3, a
        // new quantity of 5 gives 10 and passes, while 6 gives 11 and is refused.
        const double sum = podeb_debited_on(FileOpen(PODBDET_FILE, 1), line.po_line);
        char key[64];
        podet_row order_line{};
        const int lines = FileOpen(PODET_FILE, 1);
        std::snprintf(key, sizeof key, "%.14s", line.po_line);
        // If the order line cannot be read, this rule is passed over and the remaining checks
        // still apply.
        if (lines >= 0 && ARead(lines, DBI_EQUAL, key, 1, 0, &order_line, sizeof order_line) >= 0) {
            // The line gets the invoiced quantity as it is now, even when it is then refused. This
            // is why the function takes a line it may change, and why podeb_amend_line hands it a
            // copy.
            line.invoiced_qty = order_line.tran_inv_qty;
            if (order_line.tran_inv_qty < sum + line.debit_qty - line.orig_debit_qty) {
                fpopmsg("inv_qty_exceeded");
                return false;
            }
        }
    }
    // Debiting exactly the returned quantity is allowed, only more is refused.
    if (s.debit_qty_rule == "RETURNED" && line.debit_qty > line.return_qty) {
        fpopmsg("quantity_exceeded");
        return false;
    }
    // Where the cost can be keyed it has to be below zero, so a cost of 0 is refused as well.
    // Without cost entry the stored cost is not looked at.
    if (std::string(rtrim(syskey_get("PODEBCOST", "00"))) == "YES" && !(line.foreign_cost < 0)) {
        fpopmsg("invalid_cost");
        return false;
    }
    return true;
}

bool podeb_line_coding_screen(const podbdet_row& line) {
    podet_row order_line{};
    char key[64];
    std::snprintf(key, sizeof key, "%.14s", line.po_line);
    const int lines = FileOpen(PODET_FILE, 1);
    if (lines < 0 || ARead(lines, DBI_EQUAL, key, 1, 0, &order_line, sizeof order_line) < 0) order_line = podet_row{};
    dbi_transaction coding;
    podbdet_x x{};
    if (podeb_config().da0659) podeb_line_read_x(line, x);
    // The rate has to be set before the screen and the base values use it, and ponl_close below
    // ends what is opened here.
    ponl_setup(podeb_config().company.c_str(), podeb_rates(line, x).rate);
    ponl_screen_call call{};
    // The letter 'T' goes with the coding key wherever this editor rescales, enters or deletes
    // coding, so all of them work on the same rows.
    call.letter = 'T';
    std::snprintf(call.line_key, sizeof call.line_key, "%s", podeb_coding_key(line).c_str());
    std::snprintf(call.product, sizeof call.product, "%.20s", line.product);
    std::snprintf(call.category, sizeof call.category, "%s", podeb_config().category.c_str());
    // The screen is given the value of the line as passed in, which may not be on file yet:
    // podeb_amend_line calls this before it writes the line.
    call.line_value = line.foreign_value;
    call.decimals = line.currency_dp;
    std::snprintf(call.vat_code, sizeof call.vat_code, "%.3s", line.vat_code);
    call.line_type = line.line_type[0];
    const int accepted = ponl_line_screen(&call);
    // An abandoned screen leaves the base values alone. The caller sees false and puts back what
    // it had changed beforehand.
    if (accepted) podeb_coding_base(line);
    ponl_close();
    coding.commit();
    return accepted != 0;
}

void podeb_comment_line(podbdet_row& line, bool is_new) {
    openform("po_comments");
    char comment[48];
    std::snprintf(comment, sizeof comment, "%s", std::string(rtrim(field_text(line.comment))).c_str());
    fkeys(fnkey_prompt({"1", "f9_accept"}));
    allowkey({1, 9, 0});
    const int k = getfield("po_comments", 0, {{"comment", "", field_ref(comment)}});
    allowkey({});
    closform("po_comments");
    // Leaving with F1 changes neither the line nor the file.
    if (k != 9) return;
    field_set(line.comment, comment);
    // A new line gets its number and origin from podeb_add_line. An existing one is rewritten
    // without rates, which keeps its stored extension columns.
    const bool written = is_new ? podeb_add_line(line, 'C') >= 0 : rewrite(line);
    if (!written) fpopmsg("debit_not_written", std::string(line.batch, 4));
}

namespace {

// Today's rate of the order's currency in the purchase ledger of the
// order's company, as a line rate (local = foreign / rate): false, with
// "rate_missing", when the ledger has none.
bool podeb_ledger_rate(const pohead_row& order, const std::string& currency, double& rate) {
    // With POPLMULTI set to YES the ledger of the order's own company is asked.
    const bool multi = std::string(rtrim(syskey_get("POPLMULTI", "00"))) == "YES";
    const std::string company = text_of(order.pl_company, sizeof order.pl_company);
    const char* owner = multi ? company.c_str() : "";
    char year[32] = "", type[32] = "", base[32] = "", period[32] = "";
    {
        dbi_handle sysdir;
        // If the table cannot be opened, the four settings stay blank and the search for a rate
        // goes on with them.
        co_open_table(owner, nullptr, "sysdir.m", 0, sysdir.out(), 0, 1);
        if (sysdir.ok()) pl_currency_settings(sysdir.get(), year, type, base, period);
    }
    gettime();
    const int found = currency_period_rate(base, year, currency.c_str(), type, period, sysdate, owner);
    // The results 0 and -2 both go on to use the rate. Any other one stops with the message.
    if (found != 0 && found != -2) {
        fpopmsg("rate_missing", type, currency, period);
        return false;
    }
    // A rate of zero counts as 1, which also keeps the division below from dividing by zero.
    rate = curr_rate_now.rate == 0 ? 1 : curr_rate_now.rate;
    // Line rates are divided by, so a ledger rate meant for multiplying is turned over: 1.25
    // becomes 0.8, and 100 / 0.8 is the same 125 as 100 * 1.25.
    if (curr_rate_now.operator_ != '/') {
        rate = 1 / rate;
        // The inverse is rounded to six decimals unless the key says NO, so 3 becomes 0.333333. A
        // rate that was not turned over is left unrounded.
        if (std::string(rtrim(syskey_get("EXCHROUND", "00"))) != "NO") rate = pellround(rate, 6);
    }
    return true;
}

}  // namespace

bool podeb_add_service_line(const podbdet_row& current) {
    const podeb_settings& s = podeb_config();
    // The order gives the currency, the company whose ledger is asked and the supplier's VAT code.
    // Without it no line can be made.
    pohead_row order{};
    char key[64];
    std::snprintf(key, sizeof key, "%.10s", current.po_line);
    const int headers = FileOpen(POHEAD_FILE, 1);
    if (headers < 0 || ARead(headers, DBI_EQUAL, key, 1, 0, &order, sizeof order) < 0) {
        fpopmsg("pop_read_failed");
        return false;
    }
    double rate = 1;
    podbdet_x x{};
    const std::string order_currency = text_of(order.currency_code, sizeof order.currency_code);
    // There are two ways to a rate. With DA0659 off it is a single number kept in the line. With
    // it on, the rates go into the extension columns and the line's own rate stays 1. An order
    // without a currency skips both.
    if (!s.da0659 && !order_currency.empty() && !podeb_ledger_rate(order, order_currency, rate)) return false;
    if (s.da0659 && !order_currency.empty()) {
        // The rate of today through the order company's currency type.
        rate_record today{};
        if (!currency_rate_for_company(text_of(order.pl_company, sizeof order.pl_company).c_str(),
                                       order_currency.c_str(), &today, nullptr)) {
            fpopmsg("rate_missing", std::string(rtrim(syskey_get("PLCURRTYPE", "00"))), order_currency);
            return false;
        }
        x = podeb_rates_of(today);
        rate = 1;
    }
    podbdet_row line = podeb_initial_line();
    // Batch, supplier and receipt place the new line among those of the current one, and the order
    // reference and currency are taken over from it too.
    std::memcpy(line.batch, current.batch, 4);
    std::memcpy(line.supplier, current.supplier, 8);
    std::memcpy(line.receipt, current.receipt, 6);
    std::memcpy(line.po_line, current.po_line, sizeof line.po_line);
    std::memcpy(line.currency, current.currency, sizeof line.currency);
    line.currency_dp = current.currency_dp;
    line.rate = rate;
    openform("po_service_codes");
    putfield("po_service_codes", "receipt_no", text_of(current.receipt, 6));
    putfield("po_service_codes", "supp_code", text_of(current.supplier, 8));
    putfield("po_service_codes", "curr_code", text_of(current.currency, sizeof current.currency));
    // Code and value outlive a refused entry, so only the wrong field has to be keyed again.
    char code[24] = "";
    double value = 0;
    char value_format[16];
    std::snprintf(value_format, sizeof value_format, "N20.%d", s.value_dp);
    bool added = false;
    // The field the cursor begins on, 1 for the code and 2 for the value: a refusal sets it to the
    // field at fault.
    int start = 1;
    for (;;) {
        usefield(1, "service_code", 0, field_ref(code), "S20");
        usefield(2, "service_val", 0, field_ref(&value), value_format);
        fkeys(fnkey_prompt({"1", "2", "f4_gl_code", "f9_accept"}));
        allowkey({1, 2, 4, 9, 0});
        const int k = newget(start, 0);
        allowkey({});
        if (k == 1) break;
        const int services = FileOpen(POSERV_FILE, 1);
        poserv_row service{};
        if (k == 2) {
            // Only a row chosen with F9 replaces the code. Leaving the browse any other way keeps
            // what was keyed.
            if (services >= 0 && service_browse(services, &service) == 9)
                std::snprintf(code, sizeof code, "%s", text_of(service.service, sizeof service.service).c_str());
            // The browse had the screen, so this form is made the current one again.
            useform("po_service_codes");
            continue;
        }
        if (k != 4 && k != 9) continue;
        std::snprintf(key, sizeof key, "%-20.20s", code);
        if (services < 0 || ARead(services, DBI_EQUAL, key, 1, 0, &service, sizeof service) < 0) {
            fpopmsg("invalid_service_code");
            start = 1;
            continue;
        }
        if (value == 0) {
            fpopmsg("must_enter_value");
            start = 2;
            continue;
        }
        // Zero was refused just above, so only values below zero get through, in keeping with the
        // sign that podeb_check_line asks of a cost.
        if (value > 0) {
            fpopmsg("value_must_be_neg");
            start = 2;
            continue;
        }
        field_set(line.product, code);
        // A service is one unit of its value: -25 keyed gives a quantity of 1, a cost of -25 and a
        // value of -25. As cost and value are equal, one conversion serves both base amounts.
        line.foreign_value = line.foreign_cost = value;
        line.local_value = line.local_cost = podeb_rates(line, x).to_base(value, s.value_dp);
        line.return_qty = line.received_qty = line.orig_debit_qty = line.debit_qty = 1;
        field_set(line.vat_class, "G");
        field_set(line.unit, text_of(service.unit, sizeof service.unit));
        char vat[8] = "";
        // The VAT code comes from the supplier's code on the order and the default of the
        // settings. It has to be in the line before podeb_line_vat works on it.
        vat_matrix_lookup(vat, text_of(order.supp_vat_code, sizeof order.supp_vat_code).c_str(), "",
                          s.default_vat.c_str());
        field_set(line.vat_code, vat);
        field_set(line.due_date, sysdate);
        podeb_line_vat(line);
        // The line is written before its coding, since podeb_add_line is what gives it its number.
        if (podeb_add_line(line, 'S', &x) < 0) {
            fpopmsg("debit_not_written", std::string(line.batch, 4));
            break;
        }
        ponl_setup(s.company.c_str(), rate);
        char account[20] = "";
        ponl_default_account(account, s.category.c_str(), nullptr, nullptr);
        // The whole value goes to the default account in a single row. With F9 this is the final
        // coding, with F4 the clerk can spread it further.
        ponl_enter_code(podeb_coding_key(line).c_str(), account, value, nullptr, nullptr, line.currency_dp, 1, 'T', 0,
                        nullptr, nullptr, line.vat_code);
        podeb_coding_base(line);
        ponl_close();
        if (k == 4 && !podeb_line_coding_screen(line)) {
            // Abandoned: the added line goes again.
            ponl_codes_delete(podeb_coding_key(line).c_str(), 'T', nullptr);
            // The line is found again by its key and locked before it is erased, and its extension
            // goes only once the line has gone. The result stays false, so key_add does not
            // commit.
            const int details = FileOpen(PODBDET_FILE, 4);
            char line_key[32];
            podeb_line_key(line, line_key);
            if (details >= 0 && ARead(details, DBI_EQUAL, line_key, 1, 1, nullptr, 0) >= 0 && AErase(details) >= 0)
                podeb_line_erase_x(line);
            else
                fpopmsg("no_inserted_line");
            break;
        }
        added = true;
        break;
    }
    closform("po_service_codes");
    return added;
}

int podeb_add_line(podbdet_row& line, char line_type, const podbdet_x* rates) {
    const int details = FileOpen(PODBDET_FILE, 4);
    if (details < 0) return details;
    char key[64];
    // The tilde stands where the line number would begin and sorts after any digit, so this key
    // lies just behind the last line of the receipt.
    std::snprintf(key, sizeof key, "%-4.4s%-8.8s%-6.6s~", std::string(line.batch, 4).c_str(),
                  std::string(line.supplier, 8).c_str(), std::string(line.receipt, 6).c_str());
    podbdet_row last{};
    int next = 1;
    // No line has this key. The read only sets the position, and its result is ignored.
    ARead(details, DBI_EQUAL, key, 1, 0, nullptr, 0);
    if (ARead(details, DBI_PREVIOUS, key, 1, 0, &last, sizeof last) >= 0 && std::strncmp(last.batch, key, 18) == 0)
        next = std::atoi(std::string(last.receipt_line, 6).c_str()) + 1;
    char number[16];
    // The remainder keeps the number to the six digits the field holds.
    std::snprintf(number, sizeof number, "%06d", next % 1000000);
    std::memcpy(line.receipt_line, number, 6);
    // Marks the line as added by hand, which key_add looks at before it lets a service line be
    // based on it.
    field_set(line.line_origin, "A");
    char type[2] = {line_type, '\0'};
    field_set(line.line_type, type);
    // A comment line carries no amount, so no rates either.
    if (rates && line_type != 'C') return podeb_line_write(4, line, *rates);
    // Without rates only the row itself is written. A negative result means failure here just as
    // in podeb_line_write, and callers test for that.
    return AWrite(details, &line, sizeof line, 0);
}

bool podeb_post_confirm() {
    openform("post_debit_note");
    // Room for the seven letters of the word and the closing null.
    char text[8] = "";
    bool accepted = false;
    for (;;) {
        fkeys(fnkey_prompt({"1", "f9_post"}));
        allowkey({1, 9, 0});
        const int k = getfield("post_debit_note", 0, {{"confirm_post", "", field_ref(text)}});
        allowkey({});
        if (k == 1) break;
        if (k != 9) continue;
        // The word has to be keyed in full and in capitals, though blanks around it do not matter.
        // Anything else shows the message and asks again, and F1 is the way out without posting.
        if (std::string(trim(text)) == "CONFIRM") {
            accepted = true;
            break;
        }
        fpopmsg("confirm_required");
    }
    closform("post_debit_note");
    return accepted;
}

int podeb_delete_batch(const char* batch) {
    const int details = FileOpen(PODBDET_FILE, 2);
    // Unlike the other functions here, this one answers 0 for failure and -1 when it got to the
    // end of the batch, which includes a batch without lines.
    if (details < 0) return 0;
    char key[64];
    std::snprintf(key, sizeof key, "%-4.4s", batch);
    podbdet_row line{};
    // The key holds the batch alone, so this read only sets the position in front of its lines and
    // the loop steps on from there.
    ARead(details, DBI_EQUAL, key, 1, 0, nullptr, 0);
    // The batch is compared over four characters just as it was passed, so a shorter number has to
    // come padded with blanks or no line will match. The loop ends at the first line of another
    // batch.
    while (ARead(details, DBI_NEXT, key, 1, 1, &line, sizeof line) >= 0 && std::strncmp(line.batch, batch, 4) == 0) {
        // No transaction is opened here, so what becomes of the lines erased before a failure is
        // up to the caller.
        if (AErase(details) < 0) return 0;
        // The record has gone from the file but its copy in memory is still there, and the
        // extension and coding are found through that.
        podeb_line_erase_x(line);
        ponl_codes_delete(podeb_coding_key(line).c_str(), 'T', nullptr);
    }
    return -1;
}

void podeb_line_rate(podbdet_row& line) {
    // A line without a currency is in the base currency, so it has no rate to set.
    if (std::string(rtrim(field_text(line.currency))).empty()) {
        fpopmsg("not_foreign_supp");
        return;
    }
    if (podeb_config().da0659) {
        podbdet_x x{};
        podeb_line_read_x(line, x);
        podeb_rates rates(line, x);
        if (!rates.recorded) {
            // A line raised while its currency had no rate: today's, if any.
            rate_record today{};
            const std::string currency = text_of(line.currency, sizeof line.currency);
            if (!currency_rate_for_company(podeb_config().company.c_str(), currency.c_str(), &today, nullptr)) {
                fpopmsg("rate_missing", std::string(rtrim(syskey_get("PLCURRTYPE", "00"))), currency);
                return;
            }
            // Today's rates only fill the screen as a starting point. They are stored with the
            // line if the clerk accepts them below.
            rates = podeb_rates(line, podeb_rates_of(today));
        }
        // The screen changes the record in place, and leaving it without accepting ends here
        // before anything is written.
        if (!rates.recorded || !curr_rate_screen(&rates.record, 1)) return;
        const podbdet_x changed = podeb_rates_of(rates.record);
        // The base amounts follow the new rates, and so do the base values
        // of the coding that the posting carries.
        const podeb_rates now(line, changed);
        // The foreign amounts stay as they are and only the base ones move. The value is converted
        // by itself with the decimals of the settings, not multiplied from the new cost.
        line.local_cost = now.to_base(static_cast<double>(line.foreign_cost), -1);
        line.local_value = now.to_base(static_cast<double>(line.foreign_value), podeb_config().value_dp);
        dbi_transaction changing;
        // The new rates are passed along, as rewrite would otherwise write the stored ones back.
        // Line and coding have to succeed together: if either fails there is no commit, and the
        // message tells the clerk.
        if (rewrite(line, &changed) && podeb_coding_base(line))
            changing.commit();
        else
            fpopmsg("debit_not_written", std::string(line.batch, 4));
        return;
    }
    openform("po_debit_currency");
    double rate = line.rate;
    char format[16];
    std::snprintf(format, sizeof format, "N10.%d", static_cast<int>(line.currency_dp));
    fkeys(fnkey_prompt({"1", "f9_accept"}));
    allowkey({1, 9, 0});
    const int k = getfield("po_debit_currency", 0, {{"currency_rate", format, field_ref(&rate)}});
    allowkey({});
    closform("po_debit_currency");
    if (k != 9) return;
    // A keyed rate of 0 would divide the costs by nothing: it counts as 1.
    if (rate == 0) rate = 1;
    // The rate divides, so at 1.25 a foreign value of -100 becomes -80 in base currency. The value
    // is rounded to the decimals of the settings, while the cost keeps its full precision.
    line.rate = rate;
    line.local_cost = static_cast<double>(line.foreign_cost) / rate;
    line.local_value = pellround(static_cast<double>(line.foreign_value) / rate, podeb_config().value_dp);
    dbi_transaction changing;
    // As above, the commit waits for both the line and the base values of its coding.
    if (rewrite(line) && podeb_coding_base(line))
        changing.commit();
    else
        fpopmsg("debit_not_written", std::string(line.batch, 4));
}
